#include "platform/system/SystemNotice.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Shared.h"

namespace {
SystemNotice::Printer& installedPrinter() {
    static Shared<SystemNotice::Printer> printer;
    return *printer;
}
} // namespace

void SystemNotice::post(const std::string& line) {
    ASSERT_MAIN_THREAD();
    if (installedPrinter())
        installedPrinter()(line);
    else
        consoleLog(line);
}

void SystemNotice::setPrinter(Printer printer) {
    installedPrinter() = std::move(printer);
}
