#pragma once

#include <cstdint>

// What has been read from files so far (the kernel's count of every read call, holes and zeros among them),
// so a test counts the bytes a road reads without a hook in the code read: by this thread, or by every
// thread of the process. Reading the count takes a few hundred bytes of its own.
std::uint64_t bytesReadByThisThread();
std::uint64_t bytesReadByThisProcess();
