#include "cloud/ftp/FTPTrace.h"

#include "platform/foundation/NSNotificationCenter.h"

void postFTPTrace(const std::string& line) {
    NSNotificationCenter::defaultCenter().postNotificationName(FTPTraceNotification, nullptr,
                                                               {{"line", line}});
}
