// The estimate for the rows of one run, from its two terms kept apart: a file or a sweep repeats
// its beamwidths and its Theta values from row to row, and each term is a function of one of
// them alone, so a repeated value costs a lookup instead of a sine and a logarithm. Used by the
// run of the table tool.
#pragma once

#include "numbers/directivity.h"
#include "table/bits_memo.h"

namespace omnidir::table {

// estimate_directivity(beamwidth, theta, k_degrees_to_radians), bit for bit and error for error,
// with the terms of recent values kept.
class estimate_memo {
  public:
    estimate_outcome estimate(float beamwidth, float theta);

  private:
    static constexpr int k_set_bits = 11; // 4096 values of each
    bits_memo<estimate_outcome, k_set_bits> aiming_;
    bits_memo<term_outcome, k_set_bits> beamwidth_;
};

} // namespace omnidir::table
