#pragma once

#include <sys/resource.h>

// While it lives, no file of this process may grow beyond the limit, as on a disk that is full: the write
// that reaches the limit stores part of its bytes and the next one fails ("File too large").
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit before_{};
    void (*previousHandler_)(int) = nullptr;
};
