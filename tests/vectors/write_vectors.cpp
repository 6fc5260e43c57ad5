// Writes the test vectors of the estimate and the inverse (tests/vectors/estimate.vectors) from
// the pure numbers that the calculator links: usage: write_vectors KEPT_ESTIMATES_CPP > FILE.
// The library's unit test and the Python module's test read the file and compare bits; the
// suite also runs this and compares its output with the file, so the file is what the numbers
// give today. The kept pairs are read from the comments of numbers/kept_estimates.cpp, each
// checked to give the estimate its row keeps.
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "numbers/directivity.h"
#include "numbers/inverse_search.h"

namespace {

using namespace omnidir;

float at_bits(std::uint32_t b) {
    return std::bit_cast<float>(b);
}
std::uint32_t bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

const char* status_name(const estimate_outcome& o) {
    if (o.error) {
        const bool sine = o.error->function == math_function::sine;
        if (o.error->kind == math_error_kind::sing)
            return sine ? "sin_sing" : "log10_sing";
        return sine ? "sin_domain" : "log10_domain";
    }
    return std::isinf(o.value) ? "infinite" : "ok";
}

// The value the library gives with each status: the estimate, or what the failing function
// returns (a quiet NaN for DOMAIN, minus infinity for SING).
std::uint32_t result_bits(const estimate_outcome& o) {
    if (o.error)
        return o.error->kind == math_error_kind::sing ? 0xFF800000u : 0x7FC00000u;
    return bits(o.value);
}

void estimate_line(const char* family, std::uint32_t b, std::uint32_t t) {
    const estimate_outcome o = estimate_directivity(at_bits(b), at_bits(t), k_degrees_to_radians);
    std::printf("estimate %s %08" PRIX32 " %08" PRIX32 " %08" PRIX32 " %s\n", family, b, t,
                result_bits(o), status_name(o));
}

void inverse_line(const char* family, std::uint32_t d, std::uint32_t t) {
    const inverse_outcome o = find_beamwidth(at_bits(d), at_bits(t), k_degrees_to_radians);
    const char* name = "ok";
    std::uint32_t out = bits(o.beamwidth);
    switch (o.kind) {
    case inverse_kind::found:
        break;
    case inverse_kind::out_of_reach:
        name = "out_of_reach";
        out = 0x7FC00000u;
        break;
    case inverse_kind::infinite:
        name = "infinite";
        out = 0x7FC00000u;
        break;
    case inverse_kind::math_failure:
        name = o.error && o.error->function == math_function::sine ? "sin_domain" : "log10_domain";
        out = 0x7FC00000u;
        break;
    }
    std::printf("inverse %s %08" PRIX32 " %08" PRIX32 " %08" PRIX32 " %s\n", family, d, t, out,
                name);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_vectors KEPT_ESTIMATES_CPP\n");
        return 2;
    }
    std::ifstream kept_source(argv[1]);
    if (!kept_source) {
        std::fprintf(stderr, "write_vectors: cannot read %s\n", argv[1]);
        return 1;
    }
    std::puts("# Test vectors of libomnidir and the Python module, written by tests/vectors/"
              "write_vectors.cpp.\n"
              "# estimate FAMILY BEAMWIDTH THETA DIRECTIVITY STATUS: the bits of the inputs and "
              "of the result.\n"
              "# inverse FAMILY DIRECTIVITY THETA BEAMWIDTH STATUS: the same for the inverse.\n"
              "# A failure's result is a quiet NaN (7FC00000), or minus infinity (FF800000) for a "
              "SING error.");

    // The estimate's worked values, and the terms' own.
    const std::uint32_t worked[][2] = {
        {0x41F00000, 0x42B40000}, {0x41200000, 0x42B40000}, {0x42700000, 0x42700000},
        {0x42B40000, 0x42340000}, {0x41A00000, 0x41F00000}, {0x42C80000, 0x42B40000},
        {0x3F800000, 0x42B40000}, {0x41F00000, 0x43340000}, {0x41F00000, 0x3A83126F},
        {0x41480000, 0x42340000}, // 12.5, 45 as typed at the README's prompt
    };
    for (const auto& p : worked)
        estimate_line("worked", p[0], p[1]);

    // Math errors: a Theta whose sine is negative, a beamwidth out of the term's domain, and
    // inputs the dialog's reader never gives (infinities, NaN, negative zero).
    const std::uint32_t errors[][2] = {
        {0x41F00000, 0x43350000}, // Theta 181
        {0x41F00000, 0x43870000}, // 270
        {0x41F00000, 0x43B40000}, // 360
        {0x41F00000, 0xC1200000}, // -10
        {0x41F00000, 0xC3340000}, // -180
        {0x43B92F68, 0x42B40000}, // beamwidth 370.370361328125, the first past the domain
        {0x43C80000, 0x42B40000}, // 400
        {0xC0A00000, 0x42B40000}, // -5
        {0x41F00000, 0x7F800000}, // Theta +infinity
        {0x41F00000, 0xFF800000}, // -infinity
        {0x41F00000, 0x7FC00000}, // NaN
        {0x41F00000, 0xFFC00000}, // NaN with the sign bit
        {0x41F00000, 0x7F800001}, // a signalling NaN
        {0x7F800000, 0x42B40000}, // beamwidth +infinity
        {0xFF800000, 0x42B40000}, // -infinity
        {0x7FC00000, 0x42B40000}, // NaN
        {0x7F7FFFFF, 0x42B40000}, // the largest single
        {0xFF7FFFFF, 0x42B40000}, // its negative
        {0x80000000, 0x42B40000}, // beamwidth -0
        {0x41F00000, 0x80000000}, // Theta -0
        {0x7FC00000, 0x7FC00000}, // both NaN: the sine's error comes first
        {0x43C80000, 0x43B40000}, // both out of range: the aiming term's error comes first
    };
    for (const auto& p : errors)
        estimate_line("math_error", p[0], p[1]);

    // Zeros: infinite estimates, and zero with an error in the other input.
    const std::uint32_t zeros[][2] = {
        {0x00000000, 0x42B40000}, {0x41F00000, 0x00000000}, {0x00000000, 0x00000000},
        {0x00000000, 0x43B40000}, {0x43C80000, 0x00000000}, {0x80000000, 0x00000000},
    };
    for (const auto& p : zeros)
        estimate_line("zero", p[0], p[1]);

    // The largest values and the ends of the domain.
    const std::uint32_t largest[][2] = {
        {0x43B92F67, 0x42B40000}, // the largest accepted beamwidth
        {0x41F00000, 0x00000001}, // the smallest Theta: the largest aiming term
        {0x00000001, 0x42B40000}, // the smallest beamwidth: the largest beamwidth term
        {0x00000001, 0x00000001}, // both: the largest estimate
        {0x00800000, 0x00800000}, // the smallest normal singles
        {0x41F00000, 0x43340000}, // Theta 180: a positive sine
        {0x41F00000, 0xC3480000}, // Theta -200: a positive sine too
        {0x41F00000, 0x5F000000}, // Theta 2^63, reduced by pi 2^62
        {0x41F00000, 0x7F7FFFFF}, // the largest Theta
        {0x41F00000, 0xFF7FFFFF}, // its negative
        {0x43392F68, 0x42B40000}, // near the beamwidth term's minimum
        {0x43B92F60, 0x3F800000}, // near the domain's end, Theta 1
    };
    for (const auto& p : largest)
        estimate_line("largest", p[0], p[1]);

    // The kept pairs, each with the first Theta of its aiming term: the rows of the table, as
    // "{0xBEAMWIDTHu, 0xAIMINGu, 0xESTIMATEu}, // ... (Theta 0xTHETA)".
    int kept_rows = 0;
    for (std::string line; std::getline(kept_source, line);) {
        unsigned b = 0, aiming = 0, kept = 0, theta = 0;
        const std::size_t at = line.find("(Theta 0x");
        if (at == std::string::npos ||
            std::sscanf(line.c_str(), " {0x%8Xu, 0x%8Xu, 0x%8Xu}", &b, &aiming, &kept) != 3 ||
            std::sscanf(line.c_str() + at, "(Theta 0x%8X)", &theta) != 1)
            continue;
        const estimate_outcome o =
            estimate_directivity(at_bits(b), at_bits(theta), k_degrees_to_radians);
        if (o.error || bits(o.value) != kept) {
            std::fprintf(stderr, "write_vectors: the kept row %08X %08X does not give %08X\n", b,
                         aiming, kept);
            return 1;
        }
        estimate_line("kept", b, theta);
        ++kept_rows;
    }
    if (kept_rows == 0) {
        std::fprintf(stderr, "write_vectors: no kept row found in %s\n", argv[1]);
        return 1;
    }

    // Random pairs, from a generator whose sequence the standard fixes: everyday ones, and any
    // bit patterns at all.
    std::mt19937 random(20270104);
    const auto uniform = [&](float low, float high) {
        const double u = static_cast<double>(random()) / 4294967296.0;
        return bits(static_cast<float>(low + (high - low) * u));
    };
    for (int i = 0; i < 600; ++i) {
        const std::uint32_t b = uniform(0.0f, 372.0f);
        estimate_line("random", b, uniform(-200.0f, 400.0f));
    }
    for (int i = 0; i < 300; ++i) {
        const std::uint32_t b = static_cast<std::uint32_t>(random());
        estimate_line("random_bits", b, static_cast<std::uint32_t>(random()));
    }

    // The inverse: the README's, the ends of its reach, and random wanted values.
    const std::uint32_t inverse[][2] = {
        {0x40C00000, 0x42B40000}, // 6 dB at Theta 90
        {0x42C80000, 0x42B40000}, // 100 dB
        {0x3E800000, 0x42B40000}, // 0.25 dB: below the branch's least
        {0x44FA0000, 0x42B40000}, // 2000 dB: beyond its largest
        {0x40C00000, 0x00000000}, // Theta 0: every estimate infinite
        {0x40C00000, 0x43870000}, // Theta 270: its sine is negative
        {0x40C00000, 0x7FC00000}, // Theta NaN
        {0x7FC00000, 0x42B40000}, // wanted NaN
        {0x40C00000, 0x43340000}, // Theta 180
    };
    for (const auto& p : inverse)
        inverse_line("edge", p[0], p[1]);
    for (int i = 0; i < 40; ++i) {
        const std::uint32_t d = uniform(0.0f, 80.0f);
        inverse_line("random", d, uniform(1.0f, 179.0f));
    }
    return std::ferror(stdout) != 0 ? 1 : 0;
}
