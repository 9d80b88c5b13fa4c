#include "device/Typist.h"

#include <chrono>

Typist::Typist(std::vector<Step> steps) : steps_(std::move(steps)) {}

std::string Typist::printed() const {
    std::lock_guard lock(mutex_);
    return printed_;
}

Typist::Keys::int_type Typist::Keys::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    std::unique_lock lock(typist_.mutex_);
    if (typist_.nextStep_ >= typist_.steps_.size()) return traits_type::eof();
    const Step& step = typist_.steps_[typist_.nextStep_];
    const bool shown = typist_.printedMore_.wait_for(lock, std::chrono::seconds(20), [this, &step] {
        return typist_.printed_.find(step.waitFor, typist_.lookFrom_) != std::string::npos;
    });
    if (!shown) return traits_type::eof();
    typist_.lookFrom_ = typist_.printed_.size();
    ++typist_.nextStep_;
    current_ = step.line + "\n";
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    return traits_type::to_int_type(*gptr());
}

Typist::Screen::int_type Typist::Screen::overflow(int_type character) {
    if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(character);
    const char text = traits_type::to_char_type(character);
    xsputn(&text, 1);
    return character;
}

std::streamsize Typist::Screen::xsputn(const char* text, std::streamsize count) {
    {
        std::lock_guard lock(typist_.mutex_);
        typist_.printed_.append(text, static_cast<std::size_t>(count));
    }
    typist_.printedMore_.notify_all();
    return count;
}
