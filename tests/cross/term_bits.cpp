// The estimate's two terms, bit for bit, on a strided set of single-precision inputs: the aiming
// term over Theta and the beamwidth term over the beamwidth, then the estimate of a few fixed
// pairs. Two builds for different machines print the same lines exactly when their terms agree.
//
// Usage: term_bits [stride [first_bits last_bits]]
//   every stride-th bit pattern from first_bits to last_bits (inclusive; decimal or 0x hex),
//   by default 1021 and the patterns of [0.01, 400].
//
// Lines: "A theta term" (aiming term, single), "B beamwidth term" (beamwidth term, double),
// "P beamwidth theta estimate"; every value as its bit pattern in hexadecimal, or the math error
// that stops the term ("sin: DOMAIN error", say).
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "numbers/directivity.h"

namespace {

using omnidir::estimate_outcome;
using omnidir::k_degrees_to_radians;
using omnidir::term_outcome;

constexpr std::uint32_t k_hundredth = 0x3C23D70Au;    // 0.01f
constexpr std::uint32_t k_four_hundred = 0x43C80000u; // 400.0f

// The pairs whose estimate differed by a unit in the last place between x86-64 and aarch64
// before the estimate was portable, then the README's examples. As bit patterns: below 1/64
// nine decimals do not single out one float (0.012245161 is both 0x3C489FED and 0x3C489FEE).
constexpr struct {
    std::uint32_t beamw;
    std::uint32_t theta;
} k_pairs[] = {
    {0x3C489FEDu, 0x42B5E153u}, {0x3C489FEDu, 0x42B64254u}, {0x3C489FEDu, 0x42B163EEu},
    {0x3C489FEDu, 0x42B0E3ECu}, {0x3C7A1A6Du, 0x42B510B1u}, {0x3CB76EADu, 0x42B4D77Bu},
    {0x3D9D2E95u, 0x42B4684Fu}, {0x3D9D2E95u, 0x42B4B303u}, {0x4044122Fu, 0x42B4353Fu},
    {0x40B1A719u, 0x42B3A59Du}, {0x40D70022u, 0x42B418E5u}, {0x421D71CDu, 0x42B4FEE8u},
    {0x421D71CDu, 0x42B2F7A2u}, {0x4388657Bu, 0x42B41AC8u}, {0x41F00000u, 0x42B40000u},
    {0x41480000u, 0x42340000u}, {0x42700000u, 0x42700000u}, {0x41F00000u, 0x40A00000u},
    {0x43B92F5Cu, 0x42B40000u}, {0x43B92F69u, 0x42B40000u}, {0x43480000u, 0x42B40000u},
    {0x41F00000u, 0x43870000u}, {0x41F00000u, 0x43340000u},
};

bool parse(const char* text, std::uint64_t& out) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (end == text || *end != '\0' || v > 0xFFFFFFFFull)
        return false;
    out = v;
    return true;
}

std::string error_text(const std::optional<omnidir::math_error>& e) {
    return std::string(omnidir::math_error_text(*e));
}

} // namespace

int main(int argc, char** argv) {
    std::uint64_t stride = 1021;
    std::uint64_t first = k_hundredth;
    std::uint64_t last = k_four_hundred;
    const bool ok = (argc == 1 || argc == 2 || argc == 4) && (argc < 2 || parse(argv[1], stride)) &&
                    stride > 0 &&
                    (argc < 4 || (parse(argv[2], first) && parse(argv[3], last) && first <= last));
    if (!ok) {
        std::fprintf(stderr, "usage: %s [stride [first_bits last_bits]]\n", argv[0]);
        return 2;
    }
    for (std::uint64_t b = first; b <= last; b += stride) {
        const auto bits = static_cast<std::uint32_t>(b);
        const estimate_outcome a =
            omnidir::aiming_term(std::bit_cast<float>(bits), k_degrees_to_radians);
        if (a.error)
            std::printf("A %08X %s\n", bits, error_text(a.error).c_str());
        else
            std::printf("A %08X %08X\n", bits, std::bit_cast<std::uint32_t>(a.value));
    }
    for (std::uint64_t b = first; b <= last; b += stride) {
        const auto bits = static_cast<std::uint32_t>(b);
        const term_outcome t = omnidir::beamwidth_term(std::bit_cast<float>(bits));
        if (t.error)
            std::printf("B %08X %s\n", bits, error_text(t.error).c_str());
        else
            std::printf("B %08X %016llX\n", bits,
                        static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(t.value)));
    }
    for (const auto& p : k_pairs) {
        const estimate_outcome e = omnidir::estimate_directivity(
            std::bit_cast<float>(p.beamw), std::bit_cast<float>(p.theta), k_degrees_to_radians);
        if (e.error)
            std::printf("P %08X %08X %s\n", p.beamw, p.theta, error_text(e.error).c_str());
        else
            std::printf("P %08X %08X %08X\n", p.beamw, p.theta,
                        std::bit_cast<std::uint32_t>(e.value));
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
