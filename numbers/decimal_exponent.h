// The decimal exponent R of a float, 10^(R-1) <= |v| < 10^R, from the bits of the smallest float
// of each decade (proved exact at compile time in decimal_exponent.cpp).
#pragma once

#include "numbers/single_format.h"
#include <array>
#include <cstdint>

namespace omnidir::digit_layer {

// 10^-45 lies below the smallest subnormal and 10^38 below the largest finite float.
inline constexpr int k_lowest_decade = -45;
inline constexpr int k_highest_decade = 38;
inline constexpr int k_decade_count = k_highest_decade - k_lowest_decade + 1;

// The bits of the smallest float that is at least 10^k, for every decade a float can start in
// (10^-45 to 10^38), followed by infinity, which lies above every finite value. Positive floats
// order like their bits, so the decade of a value is found by comparing integers.
inline constexpr std::array<std::uint32_t, k_decade_count + 1> k_decade_start = {
    0x00000001u,    0x00000008u, 0x00000048u, 0x000002CAu, 0x00001BE1u, 0x000116C3u, 0x000AE398u,
    0x006CE3EFu,    0x02081CEBu, 0x03AA2425u, 0x0554AD2Eu, 0x0704EC3Du, 0x08A6274Cu, 0x0A4FB11Fu,
    0x0C01CEB4u,    0x0DA24260u, 0x0F4AD2F8u, 0x10FD87B6u, 0x129E74D2u, 0x14461207u, 0x15F79688u,
    0x179ABE15u,    0x19416D9Bu, 0x1AF1C901u, 0x1C971DA1u, 0x1E3CE509u, 0x1FEC1E4Bu, 0x219392EFu,
    0x233877ABu,    0x24E69595u, 0x26901D7Du, 0x283424DDu, 0x29E12E14u, 0x2B8CBCCDu, 0x2D2FEC00u,
    0x2EDBE6FFu,    0x30897060u, 0x322BCC78u, 0x33D6BF95u, 0x358637BEu, 0x3727C5ADu, 0x38D1B718u,
    0x3A83126Fu,    0x3C23D70Bu, 0x3DCCCCCDu, 0x3F800000u, 0x41200000u, 0x42C80000u, 0x447A0000u,
    0x461C4000u,    0x47C35000u, 0x49742400u, 0x4B189680u, 0x4CBEBC20u, 0x4E6E6B28u, 0x501502F9u,
    0x51BA43B8u,    0x5368D4A6u, 0x551184E8u, 0x56B5E621u, 0x58635FAAu, 0x5A0E1BCAu, 0x5BB1A2BDu,
    0x5D5E0B6Cu,    0x5F0AC724u, 0x60AD78ECu, 0x6258D727u, 0x64078679u, 0x65A96817u, 0x6753C21Cu,
    0x69045952u,    0x6AA56FA6u, 0x6C4ECB90u, 0x6E013F3Au, 0x6FA18F08u, 0x7149F2CAu, 0x72FC6F7Du,
    0x749DC5AEu,    0x7645371Au, 0x77F684E0u, 0x799A130Cu, 0x7B4097CFu, 0x7CF0BDC3u, 0x7E96769Au,
    k_infinity_bits};

// floor(log10(2^t)) for the top binary digits a float can have.
constexpr int floor_log10_of_power_of_two(int t) {
    constexpr int k_log10_2_scaled = 78913; // log10(2) * 2^18, rounded down
    constexpr int k_log10_2_shift = 18;
    return (t * k_log10_2_scaled) >> k_log10_2_shift;
}

// For a finite non-zero magnitude. |v| lies in [2^t, 2^(t+1)), a span of less than one decade,
// so its decade is the one of 2^t or the next.
inline int decimal_exponent(std::uint32_t magnitude_bits) {
    int k = floor_log10_of_power_of_two(top_binary_digit(magnitude_bits));
    if (magnitude_bits >= k_decade_start[k + 1 - k_lowest_decade]) {
        ++k;
    }
    return k + 1;
}

} // namespace omnidir::digit_layer
