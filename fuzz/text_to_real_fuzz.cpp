// Fuzz target for the text-to-real conversion: any bytes, both settings of the blank option.
// Checks what must hold for every input: a declared status, the end inside the text, the result
// stored also on failure, the result that goes with each status, and exact small integers.
#include "numbers/text_to_real.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using omnidir::conversion_status;

constexpr std::uint32_t k_sign_bit = 0x80000000u;
constexpr std::uint32_t k_magnitude_bits = 0x7FFFFFFFu;
constexpr std::uint32_t k_infinity_bits = 0x7F800000u;
constexpr std::uint32_t k_default_nan_bits = 0xFFC00000u;
constexpr float k_untouched = 123.0f;
// Up to this many digits an integer is exact in single precision.
constexpr std::size_t k_exact_integer_digits = 7;

std::uint32_t bits_of(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool is_declared(conversion_status st) {
    switch (st) {
    case conversion_status::ok:
    case conversion_status::bad_syntax:
    case conversion_status::empty:
    case conversion_status::overflow:
    case conversion_status::underflow:
    case conversion_status::nan:
    case conversion_status::infinity:
        return true;
    }
    return false;
}

bool is_plain_digits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return !text.empty();
}

std::uint32_t exact_integer(std::string_view digits) {
    std::uint32_t value = 0;
    for (const char c : digits) {
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

// Longest text compared with strtof (it needs a terminated copy).
constexpr std::size_t k_compared_length = 200;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// [+-] digits [. digits] [e [+-] digits], at least one mantissa digit, an exponent of at most
// four significant digits: text that strtof reads the same way and in full.
bool is_ordinary_decimal(std::string_view t) {
    if (t.empty() || t.size() > k_compared_length) {
        return false;
    }
    std::size_t i = 0;
    if (t[i] == '+' || t[i] == '-') {
        ++i;
    }
    std::size_t digits = 0;
    for (; i < t.size() && is_digit(t[i]); ++i) {
        ++digits;
    }
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && is_digit(t[i]); ++i) {
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i == t.size()) {
        return true;
    }
    if (t[i] != 'e' && t[i] != 'E') {
        return false;
    }
    if (++i < t.size() && (t[i] == '+' || t[i] == '-')) {
        ++i;
    }
    for (; i < t.size() && t[i] == '0'; ++i) {
    }
    std::size_t exponent_digits = 0;
    for (; i < t.size() && is_digit(t[i]); ++i) {
        ++exponent_digits;
    }
    return i == t.size() && exponent_digits <= 4 && is_digit(t.back());
}

// Neighbouring floats differ by one; both zeros are 0.
std::int64_t ordered(float f) {
    const std::uint32_t b = bits_of(f);
    const std::int64_t magnitude = b & k_magnitude_bits;
    return (b & k_sign_bit) != 0 ? -magnitude : magnitude;
}

bool is_nan_word(std::string_view text) {
    // The only way to a NaN is the word, after white space and a sign.
    while (!text.empty() &&
           (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r'))) {
        text.remove_prefix(1);
    }
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    return text.size() == 3 && (text[0] | 0x20) == 'n' && (text[1] | 0x20) == 'a' &&
           (text[2] | 0x20) == 'n';
}

void check_one(std::string_view text, std::uint32_t options) {
    // Two different values beforehand and the same bits after: the result is always stored.
    float out = k_untouched;
    float other = -k_untouched;
    const conversion_status st = omnidir::cvt_text_to_ieee_s(text, 0, 0, options, out);
    check(omnidir::cvt_text_to_ieee_s(text, 0, 0, options, other) == st);
    const std::uint32_t bits = bits_of(out);
    check(bits_of(other) == bits);
    check(is_declared(st));
    // The reader's options report only these.
    check(st == conversion_status::ok || st == conversion_status::bad_syntax ||
          st == conversion_status::overflow);

    const omnidir::real_scan scan =
        omnidir::cvtas_a_to_s(text, options | omnidir::k_cvt_fixed_options, 0, 0);
    check(scan.consumed <= text.size());
    check(is_declared(scan.st));
    if (text.empty()) {
        check(scan.st == conversion_status::empty && bits == 0 && st == conversion_status::ok);
        return;
    }
    // The wrapper stores what the conversion produced, also on failure.
    check(scan.st == st && bits_of(scan.value) == bits);

    switch (st) {
    case conversion_status::bad_syntax:
        check(bits == 0);
        check(scan.consumed < text.size());
        break;
    case conversion_status::overflow:
        check((bits & k_magnitude_bits) == k_infinity_bits);
        break;
    default:
        check(scan.consumed == text.size());
        break;
    }
    // NaN only from the word, and then always the default NaN.
    const bool nan = (bits & k_magnitude_bits) > k_infinity_bits;
    check(nan == (bits == k_default_nan_bits));
    check(!nan || is_nan_word(text));

    if (st == conversion_status::ok && is_plain_digits(text) &&
        text.size() <= k_exact_integer_digits) {
        check(out == static_cast<float>(exact_integer(text)) && (bits & k_sign_bit) == 0);
    }
    if (st != conversion_status::bad_syntax && is_ordinary_decimal(text)) {
        // Where the syntax is the usual one, the double-precision scaling is never more than one
        // unit in the last place away from the exactly rounded value.
        std::array<char, k_compared_length + 1> terminated{};
        text.copy(terminated.data(), text.size());
        const float exact = std::strtof(terminated.data(), nullptr);
        const std::int64_t distance = ordered(out) - ordered(exact);
        check(distance >= -1 && distance <= 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_one(text, omnidir::k_cvt_blank_is_zero);
    check_one(text, 0);
    return 0;
}
