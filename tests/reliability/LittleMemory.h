// Runs code in a child process that has almost no memory left: its address space is limited to
// what it holds plus a given number of bytes, and the free space in its heap is taken first, so
// that whatever the code allocates must come from those bytes. For tests of running out of memory.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// RLIMIT_AS cannot be used under the address sanitizer, which reserves terabytes of address space.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STARFILTER_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define STARFILTER_TEST_ASAN 1
#endif

namespace littlememory {

#ifdef STARFILTER_TEST_ASAN
constexpr bool kLimitsWork = false;
#else
constexpr bool kLimitsWork = true;
#endif
constexpr const char* kSanitizerSkip =
    "the address sanitizer reserves terabytes of address space, so RLIMIT_AS cannot be set";

// Bytes of address space the process holds.
inline long AddressSpaceBytes() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmSize: %ld kB", &kb) == 1) break;
    std::fclose(status);
    return kb * 1024;
}

// The volatile store keeps the compiler from leaving the allocations out.
inline void* volatile g_taken = nullptr;

// Forks; the child keeps `extra` bytes of address space beyond what it holds, after every byte the
// allocator could still give without more, runs work and exits with what it returns. The child's
// wait status.
template <typename Work>
int RunWithLittleMemory(long extra, Work work) {
    const pid_t child = fork();
    if (child == 0) {
        const rlim_t now = static_cast<rlim_t>(AddressSpaceBytes());
        rlimit limit{now, now + static_cast<rlim_t>(extra)};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
        for (std::size_t block = std::size_t{1} << 20; block >= 16; block /= 4)
            while (void* p = std::malloc(block)) g_taken = p;
        limit.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

}  // namespace littlememory
