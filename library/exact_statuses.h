// The statuses of the exact directivities, the other estimates and the measured patterns as the
// library's own: one for one, in the same order. Internal to libomnidir.
#pragma once

#include "numbers/exact_status.h"
#include "omnidir/omnidir.h"

namespace omnidir::library {

constexpr int k_exact_offset = OMNIDIR_BEAMWIDTH_OUTSIDE - 1;

constexpr omnidir_status status_of(exact_status s) {
    return s == exact_status::ok
               ? OMNIDIR_OK
               : static_cast<omnidir_status>(static_cast<int>(s) + k_exact_offset);
}

static_assert(status_of(exact_status::beamwidth_outside) == OMNIDIR_BEAMWIDTH_OUTSIDE);
static_assert(status_of(exact_status::not_finite) == OMNIDIR_NOT_FINITE);
static_assert(status_of(exact_status::estimate_math_error) == OMNIDIR_ESTIMATE_MATH_ERROR);
static_assert(status_of(exact_status::too_few_points) == OMNIDIR_TOO_FEW_POINTS);
static_assert(status_of(exact_status::lobe_across_ends) == OMNIDIR_LOBE_ACROSS_ENDS);
static_assert(status_of(exact_status::phi_not_covered) == OMNIDIR_PHI_NOT_COVERED);

// The words of one of these statuses, or nullptr for any other.
const char* exact_status_words(omnidir_status st);

} // namespace omnidir::library
