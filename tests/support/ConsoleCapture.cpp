#include "support/ConsoleCapture.h"

#include "platform/foundation/Console.h"

ConsoleCapture::ConsoleCapture() {
    setConsoleSink([this](std::string_view line) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    });
}

ConsoleCapture::~ConsoleCapture() {
    setConsoleSink(nullptr);
}

std::vector<std::string> ConsoleCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool ConsoleCapture::contains(const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}
