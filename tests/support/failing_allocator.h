// Allocation failures on demand: the test binary replaces the global operator new
// (tests/support/failing_allocator.cpp) with one that counts the allocations of a run and makes
// memory run out from the k-th on. Where the replacement is not linked (the fuzz targets) the
// counts stay 0 and nothing fails. The state is plain: the runs it watches are single-threaded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace omnidir::fake {

struct allocation_state {
    bool counting = false;
    std::size_t count = 0;            // allocations made since counting began
    std::size_t fail_from = SIZE_MAX; // the first that fails
    // Once memory has run out, what is freed is there to be had again, as in a real heap: the
    // bytes freed since the first failure, not yet taken.
    std::size_t freed = 0;
    bool failed = false; // an allocation has failed
    // A failed allocation threw std::bad_alloc. In a process whose memory is gone even the
    // exception cannot be allocated, and std::terminate ends it without a report.
    bool threw = false;
    int paused = 0; // the fake system's own bookkeeping is not the run's
};

inline allocation_state g_allocations;

// Counts from 0; with `fail_from` the allocation of that index and every later one fail, but for
// the memory freed meanwhile.
inline void count_allocations(std::size_t fail_from = SIZE_MAX) {
    g_allocations = allocation_state{};
    g_allocations.counting = true;
    g_allocations.fail_from = fail_from;
}

inline void stop_counting_allocations() {
    g_allocations.counting = false;
}

class allocation_pause {
  public:
    allocation_pause() { ++g_allocations.paused; }
    ~allocation_pause() { --g_allocations.paused; }
    allocation_pause(const allocation_pause&) = delete;
    allocation_pause& operator=(const allocation_pause&) = delete;
};

} // namespace omnidir::fake
