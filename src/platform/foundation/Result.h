#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

// An error at an I/O boundary: a human text, and the errno (or other code) behind it when there is one.
struct Error {
    std::string localizedDescription;
    int code = 0;
};

// A value or the Error that prevented it. Errors are values at I/O boundaries, never exceptions. A
// Result left unread draws a warning: a failure is handled, or dropped on purpose with (void).
template <class T> class [[nodiscard]] Result {
  public:
    Result(T value) : content_(std::move(value)) {}
    Result(Error error) : content_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(content_); }
    explicit operator bool() const { return ok(); }

    T& value() {
        assert(ok());
        return std::get<T>(content_);
    }
    const T& value() const {
        assert(ok());
        return std::get<T>(content_);
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

    const Error& error() const {
        assert(!ok());
        return std::get<Error>(content_);
    }

  private:
    std::variant<T, Error> content_;
};

template <> class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const {
        assert(!ok());
        return *error_;
    }

  private:
    std::optional<Error> error_;
};

// The Error for the current errno, prefixed with what was being done.
Error errorFromErrno(const std::string& action, int errnoValue);
