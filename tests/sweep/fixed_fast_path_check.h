// One bit pattern at one width of the dialog's fields, on the fast path and on the exact field:
// the same bytes, the same status, nothing written outside the field. Shared by the exhaustive
// sweep and by the sample in the unit tests.
#pragma once

#include "numbers/fixed_field.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace omnidir::sweep {

inline constexpr int k_fast_decimals = 2;
inline constexpr int k_fast_widths[] = {7, 8};

struct fast_path_finding {
    bool fast = false;      // the fast path took the pattern (else the exact field did, for both)
    bool same = false;      // bytes, status and guards agree
    std::string fast_text;  // the field with a guard byte either side
    std::string exact_text; // likewise
    int fast_status = 0;
    int exact_status = 0;
};

inline fast_path_finding compare_fast_path(std::uint32_t bits, int w) {
    constexpr int k_room = 8;
    constexpr char k_guard = '#';
    char fast[k_room + 2];
    char exact[k_room + 2];
    std::memset(fast, k_guard, sizeof fast);
    std::memset(exact, k_guard, sizeof exact);
    fast_path_finding f;
    field_status fast_st = field_status::ok;
    f.fast = fixed_two_decimals_fast(bits, w, fast + 1, fast_st);
    const float value = std::bit_cast<float>(bits);
    // What the callers call: the fast path where it applies, the exact field elsewhere.
    const field_status called =
        cvt_ieee_s_to_text_ex(value, w, k_fast_decimals, 0, k_fixed_point, fast + 1);
    const field_status exact_st =
        cvt_ieee_s_to_text_exact(value, w, k_fast_decimals, 0, k_fixed_point, exact + 1);
    const auto n = static_cast<std::size_t>(w + 2);
    f.fast_text.assign(fast, n);
    f.exact_text.assign(exact, n);
    f.fast_status = static_cast<int>(called);
    f.exact_status = static_cast<int>(exact_st);
    f.same = std::memcmp(fast, exact, n) == 0 && called == exact_st &&
             (!f.fast || fast_st == exact_st) && fast[0] == k_guard && fast[w + 1] == k_guard &&
             exact[0] == k_guard && exact[w + 1] == k_guard;
    return f;
}

} // namespace omnidir::sweep
