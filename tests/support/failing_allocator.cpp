// The replaced global allocation functions of the test binary (see failing_allocator.h). They
// behave as the library's own do: a failure calls the installed new-handler, which may make
// room, and the allocation is tried again; without a handler it throws std::bad_alloc.
#include "tests/support/failing_allocator.h"

#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

using omnidir::fake::g_allocations;

bool refused(std::size_t size) {
    auto& a = g_allocations;
    if (!a.counting || a.paused > 0)
        return false;
    // The index is compared before it is raised: with fail_from 2, attempts 0 and 1 pass and the
    // third is the first that can fail. A retry after the new-handler takes an index of its own.
    if (a.count++ < a.fail_from)
        return false;
    // With 64 bytes freed, a request for 48 passes and leaves 16, so a following one for 32 fails.
    if (a.freed >= size) {
        a.freed -= size;
        return false;
    }
    a.failed = true;
    return true;
}

void* allocate(std::size_t size, bool may_throw) {
    for (;;) {
        if (!refused(size)) {
            // malloc(0) may return null, which would be taken for a failure here.
            if (void* p = std::malloc(size == 0 ? 1 : size))
                return p;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            if (g_allocations.failed)
                g_allocations.threw = true;
            if (may_throw)
                throw std::bad_alloc();
            return nullptr;
        }
        // A handler that returns while the allocation still fails is called again, so it must free
        // memory, uninstall itself or throw.
        handler();
    }
}

void release(void* p) {
    auto& a = g_allocations;
    // The count exceeds fail_from only once the failing index was reached, so earlier frees earn
    // nothing. The size must be read while p is still allocated.
    if (p != nullptr && a.counting && a.paused == 0 && a.count > a.fail_from)
        a.freed += malloc_usable_size(p);
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size, true);
}
void* operator new[](std::size_t size) {
    return allocate(size, true);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size, false);
    } catch (...) {
        // An exception from the new-handler must not leave a noexcept function, which would
        // terminate the process.
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size, false);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
