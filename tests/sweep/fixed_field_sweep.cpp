// On-demand exhaustive check of the fixed-point field: every bit pattern at widths 7 and 8 with
// 2 decimals, against a field built from glibc's exact "%.2f" (exact decimal expansion, ties to
// even). Not part of the unit tests: a full run takes minutes on every core.
//
// Usage: fixed_field_sweep [first_bits last_bits [threads]]   (inclusive; decimal or 0x hex)
#include "numbers/fixed_field.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "tests/sweep/pattern_sweep.h"

namespace {

using omnidir::field_status;

// These three masks split an IEEE single into its sign, 8 exponent and 23 fraction bits, so the
// special values are told apart by their bits and not by float comparisons.
constexpr std::uint32_t k_sign_mask = 0x8000'0000u;
constexpr std::uint32_t k_exponent_mask = 0x7F80'0000u;
constexpr std::uint32_t k_fraction_mask = 0x007F'FFFFu;
constexpr int k_decimals = 2;
constexpr int k_widths[] = {7, 8};
// Sizes both the expected text and the output buffer, so it must be at least the largest entry of
// k_widths.
constexpr int k_max_width = 8;
constexpr std::size_t k_reported_mismatches = 10;
// "%.2f" of the largest float: 39 integer digits, the point, 2 decimals, a sign, the NUL.
constexpr int k_reference_capacity = 64;

// Only the first w characters of text count, and no NUL ends them, so they are compared and copied
// by length.
struct expected_field {
    char text[k_max_width];
    field_status st;
};

void fill(expected_field& e, int w, char c) {
    std::memset(e.text, c, static_cast<std::size_t>(w));
}

// The field this system owes for one bit pattern, built from the C library's exact digits
// (`printed`, "%.2f" of the value, unused for NaN, infinity and subnormals).
expected_field reference_field(std::uint32_t bits, const char* printed, int w) {
    expected_field e{};
    const std::uint32_t exponent = bits & k_exponent_mask;
    const std::uint32_t fraction = bits & k_fraction_mask;
    const bool sign_bit = (bits & k_sign_mask) != 0;
    // An exponent of all ones is NaN or an infinity. The status names the value even where
    // asterisks fill the field, unlike the overflow of a finite number.
    if (exponent == k_exponent_mask) {
        const std::string text = fraction != 0 ? "NaN" : (sign_bit ? "-Infinity" : "Infinity");
        e.st = fraction != 0 ? field_status::nan_text : field_status::infinity_text;
        // One blank column goes before the word: NaN needs 4 columns and fits, while Infinity
        // needs 9 and becomes asterisks at both widths.
        if (1 + static_cast<int>(text.size()) > w) {
            fill(e, w, '*');
        } else {
            fill(e, w, ' ');
            std::memcpy(e.text + 1, text.data(), text.size());
        }
        return e;
    }
    // The fraction test leaves both zeros to the ordinary path below, which shows them without an
    // exponent.
    if (exponent == 0 && fraction != 0) {
        // A subnormal rounds to zero at 2 decimals and shows as zero in exponent form.
        std::string text = std::string(".").append(k_decimals, '0').append("E+00");
        // ".00E+00" takes 7 columns, so width 7 holds it as it stands and width 8 has room for the
        // leading zero, "0.00E+00".
        if (w >= k_decimals + 6) {
            text = std::string("0").append(text);
        }
        e.st = field_status::ok;
        if (static_cast<int>(text.size()) > w) {
            fill(e, w, '*');
            e.st = field_status::overflow;
        } else {
            fill(e, w, ' ');
            std::memcpy(e.text + w - static_cast<int>(text.size()), text.data(), text.size());
        }
        return e;
    }
    std::string digits = printed[0] == '-' ? printed + 1 : printed;
    const std::size_t point = digits.find('.');
    std::string integer_part = digits.substr(0, point);
    const std::string decimals = digits.substr(point + 1);
    // Looks at the rounded digits, not at the value: -0.001 prints as "-0.00", which leaves only
    // zeros and the point, so its minus is dropped.
    const bool all_zero = digits.find_first_not_of("0.") == std::string::npos;
    const bool minus = sign_bit && !all_zero; // what rounds to zero prints without its sign
    const bool below_one = integer_part == "0";
    // A lone integer zero is optional and is not counted. 1234.5 needs 3 + 4 = 7 columns and fits
    // at width 7; -1234.5 needs 8, so it overflows there and fits at width 8.
    const int needed =
        k_decimals + 1 + (minus ? 1 : 0) + (below_one ? 0 : static_cast<int>(integer_part.size()));
    if (needed > w) {
        fill(e, w, '*');
        e.st = field_status::overflow;
        return e;
    }
    std::string text = "." + decimals;
    if (!below_one) {
        text = integer_part + text;
    } else if (w >= k_decimals + 3 || (w == k_decimals + 2 && !minus)) {
        text = "0" + text;
    }
    // The sign goes on after the optional zero so that it ends up in front: -0.5 at width 7
    // becomes two blanks and "-0.50".
    if (minus) {
        text = "-" + text;
    }
    fill(e, w, ' ');
    std::memcpy(e.text + w - static_cast<int>(text.size()), text.data(), text.size());
    e.st = field_status::ok;
    return e;
}

// got includes the guard byte on either side, so a write outside the field shows in the report;
// want is the bare field.
struct mismatch {
    std::uint32_t bits;
    int w;
    std::string got;
    std::string want;
    int got_status;
    int want_status;
};

struct sweep_state {
    std::atomic<std::uint64_t> fields{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::atomic<std::uint64_t> asterisk_fields{0};
    std::mutex report_lock;
    std::vector<mismatch> reported;
};

// Runs on several threads at once. Counts stay local and reach the shared atomics once a chunk,
// which keeps the threads from contending for every field.
void check_chunk(sweep_state& s, std::uint64_t begin, std::uint64_t stop) {
    std::uint64_t fields = 0;
    std::uint64_t mismatches = 0;
    std::uint64_t asterisks = 0;
    // The counter has 64 bits because stop can be 2^32, a value a 32-bit counter would wrap past
    // without reaching.
    for (std::uint64_t b = begin; b < stop; ++b) {
        const auto bits = static_cast<std::uint32_t>(b);
        const float value = std::bit_cast<float>(bits);
        char printed[k_reference_capacity];
        // Float to double is exact, so these are the digits of the float itself; one print serves
        // both widths.
        std::snprintf(printed, sizeof printed, "%.*f", k_decimals, static_cast<double>(value));
        for (const int w : k_widths) {
            // Guard bytes on both sides catch a write outside the field.
            char out[k_max_width + 2];
            std::memset(out, '#', sizeof out);
            const field_status st = omnidir::cvt_ieee_s_to_text_ex(value, w, k_decimals, 0,
                                                                   omnidir::k_fixed_point, out + 1);
            const expected_field e = reference_field(bits, printed, w);
            ++fields;
            // Counts the status the tested field returned, so an infinity's asterisks are left out
            // when it reports infinity_text.
            if (st == field_status::overflow) {
                ++asterisks;
            }
            const bool same = std::memcmp(out + 1, e.text, static_cast<std::size_t>(w)) == 0 &&
                              st == e.st && out[0] == '#' && out[w + 1] == '#';
            if (!same) {
                ++mismatches;
                // Taken only on a mismatch. Threads arrive in no fixed order, so the listed cases
                // need not be the lowest patterns, while the count stays complete.
                std::lock_guard<std::mutex> lock(s.report_lock);
                if (s.reported.size() < k_reported_mismatches) {
                    s.reported.push_back({bits, w,
                                          std::string(out, static_cast<std::size_t>(w + 2)),
                                          std::string(e.text, static_cast<std::size_t>(w)),
                                          static_cast<int>(st), static_cast<int>(e.st)});
                }
            }
        }
    }
    s.fields += fields;
    s.mismatches += mismatches;
    s.asterisk_fields += asterisks;
}

} // namespace

// Exit status: 0 when every field agrees, 1 on a mismatch, 2 for a bad command line.
int main(int argc, char** argv) {
    omnidir::sweep::pattern_range r;
    if (!omnidir::sweep::parse_range(argc, argv, r)) {
        return 2;
    }
    sweep_state s;
    // run_sweep joins its threads before it returns, so the report below reads the state without
    // the lock.
    const double seconds = omnidir::sweep::run_sweep(
        r, [&s](std::uint64_t begin, std::uint64_t stop) { check_chunk(s, begin, stop); });
    std::printf("patterns 0x%08llX..0x%08llX, widths 7 and 8, %d decimals, %llu threads\n",
                static_cast<unsigned long long>(r.first), static_cast<unsigned long long>(r.last),
                k_decimals, static_cast<unsigned long long>(r.threads));
    std::printf(
        "fields checked: %llu, overflow (asterisk) fields: %llu, mismatches: %llu, %.1f s\n",
        static_cast<unsigned long long>(s.fields.load()),
        static_cast<unsigned long long>(s.asterisk_fields.load()),
        static_cast<unsigned long long>(s.mismatches.load()), seconds);
    for (const mismatch& m : s.reported) {
        std::printf("  bits 0x%08X w=%d: got \"%s\" (status %d), want \"%s\" (status %d)\n", m.bits,
                    m.w, m.got.c_str(), m.got_status, m.want.c_str(), m.want_status);
    }
    return s.mismatches.load() == 0 ? 0 : 1;
}
