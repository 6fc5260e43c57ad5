// The library's loops over arrays of pairs: every element computed, the first failure kept.
// Internal to libomnidir.
#pragma once

#include <cstddef>

#include "omnidir/omnidir.h"

namespace omnidir::library {

// one(a, b, out) gives one element's status; the loop gives the first that is not OMNIDIR_OK
// and its index (count when every element gave OMNIDIR_OK).
template <typename In, typename Out, typename One>
omnidir_status for_each_pair(std::size_t count, const In* a, const In* b, Out* out,
                             std::size_t* first_failure, One one) {
    if (first_failure != nullptr)
        *first_failure = count;
    if (count == 0)
        return OMNIDIR_OK;
    if (a == nullptr || b == nullptr || out == nullptr) {
        if (first_failure != nullptr)
            *first_failure = 0;
        return OMNIDIR_INVALID_ARGUMENT;
    }
    omnidir_status first = OMNIDIR_OK;
    for (std::size_t i = 0; i < count; ++i) {
        const omnidir_status st = one(a[i], b[i], out[i]);
        if (st != OMNIDIR_OK && first == OMNIDIR_OK) {
            first = st;
            if (first_failure != nullptr)
                *first_failure = i;
        }
    }
    return first;
}

} // namespace omnidir::library
