// Fuzz target for the free-form reader's short path: for any bytes, a token the short path takes
// is the token the general scan finds, with the bits the general conversion gives; and a token
// of the plain form within its limits is never left to the general path.
#include "numbers/real_token.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// [sign] digits [. digits], at most 19 digits and nine significant ones, then a blank, a comma or
// the end: the form the short path promises to take, written out independently.
bool within_plain_limits(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        ++i;
    }
    int digits = 0;
    int significant = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (is_digit(t[i])) {
            ++digits;
            if (significant > 0 || t[i] != '0') {
                ++significant;
            }
        } else if (t[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0 || digits > 19 || significant > 9) {
        return false;
    }
    return i == t.size() || t[i] == ' ' || t[i] == '\t' || t[i] == ',';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const omnidir::plain_decimal d = omnidir::scan_plain_decimal(text);
    check((d.length != 0) == within_plain_limits(text));
    if (d.length == 0) {
        return 0;
    }
    const omnidir::numeric_scan n = omnidir::scan_numeric(text);
    check(n.well_formed && !n.repeat && !n.exponent);
    check(n.length == d.length && n.point == d.point);
    float general = 0.0f;
    check(omnidir::convert_real(text.substr(0, n.length), n.point, general) ==
          omnidir::conversion_status::ok);
    check(std::bit_cast<std::uint32_t>(general) == std::bit_cast<std::uint32_t>(d.value));
    return 0;
}
