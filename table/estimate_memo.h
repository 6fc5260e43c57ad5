// The estimate for the rows of one run, from its two terms kept apart: a file or a sweep repeats
// its beamwidths and its Theta values from row to row, and each term is a function of one of
// them alone, so a repeated value costs a lookup instead of a sine and a logarithm. Used by the
// run of the table tool.
#pragma once

#include <cstdint>
#include <memory>

#include "dialog/directivity.h"

namespace omnidir::table {

// estimate_directivity(beamwidth, theta, k_degrees_to_radians), bit for bit and error for error,
// with the terms of recent values kept.
class estimate_memo {
  public:
    estimate_outcome estimate(float beamwidth, float theta);

  private:
    static constexpr int k_slot_bits = 12;
    static constexpr std::size_t k_slots = std::size_t{1} << k_slot_bits;
    struct aiming_slot {
        std::uint32_t bits = 0;
        bool filled = false;
        estimate_outcome term{};
    };
    struct beamwidth_slot {
        std::uint32_t bits = 0;
        bool filled = false;
        term_outcome term{};
    };
    const estimate_outcome& aiming(float theta);
    const term_outcome& beamwidth(float beamwidth);

    std::unique_ptr<aiming_slot[]> aiming_ = std::make_unique<aiming_slot[]>(k_slots);
    std::unique_ptr<beamwidth_slot[]> beamwidth_ = std::make_unique<beamwidth_slot[]>(k_slots);
};

} // namespace omnidir::table
