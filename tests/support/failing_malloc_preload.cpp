// For end-to-end tests only, never linked into the program: preloaded (LD_PRELOAD) into the built
// executable, it makes one allocation fail that a thread other than the process's first makes,
// the one counted by OMNIDIR_FAIL_THREAD_ALLOCATION (from 1). The console event thread is the
// only other thread, and it allocates only once an event has come: the event's report, and the
// exit handling after it, meet a failed allocation there. Without the variable nothing fails.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
}

namespace {

std::atomic<long> g_counted{0};

long chosen() {
    static const long n = [] {
        const char* v = std::getenv("OMNIDIR_FAIL_THREAD_ALLOCATION");
        return v != nullptr ? std::strtol(v, nullptr, 10) : 0L;
    }();
    return n;
}

bool refused() {
    if (::syscall(SYS_gettid) == ::getpid())
        return false;
    const long n = chosen();
    if (n <= 0)
        return false;
    if (g_counted.fetch_add(1) + 1 != n)
        return false;
    errno = ENOMEM;
    return true;
}

} // namespace

extern "C" void* malloc(std::size_t size) {
    return refused() ? nullptr : __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    return refused() ? nullptr : __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, std::size_t size) {
    return refused() ? nullptr : __libc_realloc(p, size);
}
