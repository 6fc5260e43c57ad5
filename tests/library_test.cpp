// libomnidir through its C interface, as a program linked against the shared library calls it:
// the test vectors bit for bit (the same file the Python module's test reads), the arrays and
// their first failure, the statuses' words, and the values of free-form text as the dialog's
// reader takes them.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "numbers/directivity.h"
#include "omnidir/omnidir.h"

namespace {

// Holds the library to exact 32-bit results: floats go in and come out as bit patterns, so a
// change in the last place, in the sign of a zero or in a NaN's payload fails a test. read_vectors
// turns the vector file into records, and three tests each read it afresh: one calls the C
// functions pair by pair, one calls the C++ estimate directly, one hands all the estimate pairs to
// a single array call. The remaining tests carry their expected values inline and cover refused
// arguments, status words, text parsing, the exact families and a sampled cut. No test leaves
// state behind for another, so they can run in any order.
struct vector_line {
    std::string kind;
    std::string family;
    // Bit patterns of the two arguments, in the order they are passed to omnidir_estimate or
    // omnidir_inverse.
    std::uint32_t first;
    std::uint32_t second;
    // Bits expected in the output, compared for failing pairs as well as good ones.
    std::uint32_t result;
    // The word status_name must give for the returned status.
    std::string status;
    // Counts blank and comment lines too, so a failure message points at the real line of the
    // vector file.
    int line;
};

// Reads one record from each line that is neither empty nor a comment. A file that cannot be
// opened gives an empty vector, with the failure already recorded.
std::vector<vector_line> read_vectors() {
    std::ifstream in(OMNIDIR_VECTORS_FILE);
    // An ASSERT macro returns without a value and so cannot stand in a function that returns a
    // vector; after a failed open the loop below simply runs zero times.
    EXPECT_TRUE(in) << "cannot read " << OMNIDIR_VECTORS_FILE;
    std::vector<vector_line> lines;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        // A comment needs its '#' in the first column. A line of blanks alone is not skipped and
        // fails as a record.
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream fields(text);
        vector_line v;
        std::string a, b, r;
        fields >> v.kind >> v.family >> a >> b >> r >> v.status;
        // Reading goes on after this check: a line lacking just its status is still stored, with
        // an empty word, while a line lacking a number leaves an empty string on which stoul
        // throws, ending the test.
        EXPECT_FALSE(fields.fail()) << "line " << number << ": " << text;
        // Base 16, so 41F00000 becomes the pattern that at() turns into 30.0f.
        v.first = static_cast<std::uint32_t>(std::stoul(a, nullptr, 16));
        v.second = static_cast<std::uint32_t>(std::stoul(b, nullptr, 16));
        v.result = static_cast<std::uint32_t>(std::stoul(r, nullptr, 16));
        v.line = number;
        lines.push_back(v);
    }
    return lines;
}

// Turns a status into the vector file's word for it. A status outside these seven becomes "other",
// which is then what a failed comparison prints.
const char* status_name(omnidir_status st) {
    switch (st) {
    case OMNIDIR_OK:
        return "ok";
    case OMNIDIR_SIN_DOMAIN:
        return "sin_domain";
    case OMNIDIR_SIN_SING:
        return "sin_sing";
    case OMNIDIR_LOG10_DOMAIN:
        return "log10_domain";
    case OMNIDIR_LOG10_SING:
        return "log10_sing";
    case OMNIDIR_INFINITE:
        return "infinite";
    case OMNIDIR_OUT_OF_REACH:
        return "out_of_reach";
    default:
        return "other";
    }
}

// Reinterprets the bits without converting the number, so NaNs, denormals and a negative zero can
// be written in the vector file like any other value.
float at(std::uint32_t b) {
    return std::bit_cast<float>(b);
}
// Comparing through this is stricter than comparing floats: 0.0f and -0.0f are equal as floats but
// differ here, while a NaN, unequal to itself as a float, matches its own pattern.
std::uint32_t bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

// Runs each vector through the one-pair functions, and collects the families met on the way so
// that the end of the test can tell whether the file covered them.
TEST(LibraryVectors, EveryFamilyIsThereAndEachPairGivesItsBits) {
    const std::vector<vector_line> lines = read_vectors();
    std::vector<std::string> families;
    for (const vector_line& v : lines) {
        if (std::find(families.begin(), families.end(), v.kind + " " + v.family) == families.end())
            families.push_back(v.kind + " " + v.family);
        // Starts at a known value, so a call that leaves its output alone shows 3F800000 instead
        // of an indeterminate float.
        float out = 1.0f;
        // A kind other than "estimate" is taken as an inverse; a new kind in the file would need
        // its own branch here.
        const omnidir_status st = v.kind == "estimate"
                                      ? omnidir_estimate(at(v.first), at(v.second), &out)
                                      : omnidir_inverse(at(v.first), at(v.second), &out);
        EXPECT_EQ(bits(out), v.result) << "line " << v.line;
        EXPECT_EQ(status_name(st), v.status) << "line " << v.line;
    }
    // Without this loop an empty or shortened vector file would pass, since the comparisons above
    // would have nothing to compare. Only presence is checked, so further families may be added
    // freely.
    for (const char* f : {"estimate worked", "estimate math_error", "estimate zero",
                          "estimate largest", "estimate kept", "estimate random",
                          "estimate random_bits", "inverse edge", "inverse random"})
        EXPECT_NE(std::find(families.begin(), families.end(), f), families.end()) << f;
}

TEST(LibraryVectors, TheLibraryGivesWhatTheProgramsLinkStatically) {
    // The same sources twice: a difference would be a build that differs, not the numbers.
    for (const vector_line& v : read_vectors()) {
        // Keeps the good estimates only: the outcome's status is not looked at below, just its
        // value.
        if (v.kind != "estimate" || v.status != "ok")
            continue;
        const omnidir::estimate_outcome o =
            omnidir::estimate_directivity(at(v.first), at(v.second), omnidir::k_degrees_to_radians);
        EXPECT_EQ(bits(o.value), v.result) << "line " << v.line;
    }
}

// Collects the estimate vectors, good and failing alike, into parallel arrays for one call.
TEST(LibraryVectors, ArraysGiveTheSameBitsAndNameTheirFirstFailure) {
    std::vector<float> b, t, expected;
    std::vector<std::string> statuses;
    for (const vector_line& v : read_vectors()) {
        if (v.kind != "estimate")
            continue;
        b.push_back(at(v.first));
        t.push_back(at(v.second));
        expected.push_back(at(v.result));
        statuses.push_back(v.status);
    }
    std::vector<float> out(b.size());
    std::size_t first = 0;
    // The arrays include pairs that fail. As the loop below compares each element, the call has to
    // carry on past its first failure and fill the rest.
    const omnidir_status st = omnidir_estimate_n(b.size(), b.data(), t.data(), out.data(), &first);
    for (std::size_t i = 0; i < b.size(); ++i)
        EXPECT_EQ(bits(out[i]), bits(expected[i])) << "element " << i;
    // Works out the expected index from the file: with statuses ok, ok, sin_domain it stops at 2.
    std::size_t want = 0;
    while (want < statuses.size() && statuses[want] == "ok")
        ++want;
    // Guards the indexing of statuses below, and requires at least one failing estimate in the
    // file, without which the index would go untested.
    ASSERT_LT(want, statuses.size());
    EXPECT_EQ(first, want);
    EXPECT_EQ(status_name(st), statuses[want]);

    // Only good pairs: no failure, the index past the end.
    const float good_b[] = {30.0f, 60.0f}, good_t[] = {90.0f, 60.0f};
    float good_out[2];
    EXPECT_EQ(omnidir_estimate_n(2, good_b, good_t, good_out, &first), OMNIDIR_OK);
    EXPECT_EQ(first, 2u);
    // The index is optional: a null pointer for it is accepted.
    EXPECT_EQ(omnidir_estimate_n(2, good_b, good_t, good_out, nullptr), OMNIDIR_OK);
}

TEST(LibraryArguments, NullPointersAreRefusedAndEmptyArraysNeedNone) {
    float v = 0.0f;
    // Starts away from 0, so the 0 expected after the empty call must have been written by it.
    std::size_t first = 7;
    EXPECT_EQ(omnidir_estimate(30.0f, 90.0f, nullptr), OMNIDIR_INVALID_ARGUMENT);
    EXPECT_EQ(omnidir_inverse(6.0f, 90.0f, nullptr), OMNIDIR_INVALID_ARGUMENT);
    // With no elements the three array pointers may be null, and the index past the end is 0.
    EXPECT_EQ(omnidir_estimate_n(0, nullptr, nullptr, nullptr, &first), OMNIDIR_OK);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(omnidir_estimate_n(1, &v, nullptr, &v, &first), OMNIDIR_INVALID_ARGUMENT);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(omnidir_inverse_n(1, nullptr, &v, &v, nullptr), OMNIDIR_INVALID_ARGUMENT);
    std::size_t count = 0;
    // The count is required even when no room for values is offered.
    EXPECT_EQ(omnidir_from_text("1", 1, nullptr, 0, nullptr, nullptr), OMNIDIR_INVALID_ARGUMENT);
    EXPECT_EQ(omnidir_from_text(nullptr, 1, nullptr, 0, &count, nullptr), OMNIDIR_INVALID_ARGUMENT);
    // A null output is refused here because one place is claimed; with a room of 0, as in the next
    // call, it is accepted.
    EXPECT_EQ(omnidir_from_text("1", 1, nullptr, 1, &count, nullptr), OMNIDIR_INVALID_ARGUMENT);
    EXPECT_EQ(omnidir_from_text(nullptr, 0, nullptr, 0, &count, nullptr), OMNIDIR_OK);
    EXPECT_EQ(count, 0u);
}

TEST(LibraryStatus, WordsAndNumbersAreTheDialogsOwn) {
    EXPECT_STREQ(omnidir_status_text(OMNIDIR_LOG10_DOMAIN), "log10: DOMAIN error");
    EXPECT_STREQ(omnidir_status_text(OMNIDIR_SIN_DOMAIN), "sin: DOMAIN error");
    EXPECT_STREQ(omnidir_status_text(OMNIDIR_LOG10_SING), "log10: SING error");
    EXPECT_STREQ(omnidir_status_text(OMNIDIR_SYNTAX_ERROR), "list-directed I/O syntax error");
    EXPECT_STREQ(omnidir_status_text(OMNIDIR_CONVERSION_ERROR), "input conversion error");
    // Walks the numeric range, so each number from OMNIDIR_OK to OMNIDIR_PHI_NOT_COVERED needs its
    // own words. A status numbered above that range is not reached until the bound is moved.
    for (int s = OMNIDIR_OK; s <= OMNIDIR_PHI_NOT_COVERED; ++s)
        EXPECT_STRNE(omnidir_status_text(static_cast<omnidir_status>(s)), "unknown status") << s;
    // The number goes by the kind of error and not by the function: DOMAIN errors of sin and log10
    // share 6201, and SING has 6202. An infinite result is no such error and gives 0.
    EXPECT_EQ(omnidir_math_error_number(OMNIDIR_LOG10_DOMAIN), 6201);
    EXPECT_EQ(omnidir_math_error_number(OMNIDIR_SIN_DOMAIN), 6201);
    EXPECT_EQ(omnidir_math_error_number(OMNIDIR_LOG10_SING), 6202);
    EXPECT_EQ(omnidir_math_error_number(OMNIDIR_INFINITE), 0);
    EXPECT_STREQ(omnidir_status_text(OMNIDIR_SIN_N_OFF_BROADSIDE),
                 "a sin-n pattern points at 90 degrees only");
    EXPECT_STREQ(omnidir_status_text(OMNIDIR_PHI_NOT_COVERED),
                 "the phi angles are not evenly spaced over one whole turn");
    EXPECT_STREQ(omnidir_version(), OMNIDIR_PROJECT_VERSION);
}

// The values of a text, or its failure and where it lies.
struct text_case {
    std::string_view text;
    // Bit patterns of the values delivered, including those that come before a failure.
    std::vector<std::uint32_t> values;
    // Defaults to success, so a good case lists only its text and values.
    omnidir_status st = OMNIDIR_OK;
    // Offset in characters from the start of the text, compared only when a failure is expected.
    std::size_t error_at = 0;
};

TEST(LibraryFromText, TheReadersFormsGiveTheValuesTheDialogStores) {
    // Some cases traced. In "30,,90" the second comma, at offset 3, is a null value; there is no
    // earlier value to keep, so it is a failure here, after one delivered value. "0*5 7" gives 5
    // once, as a count below 1 still yields one value. "1+2" is 1e2, or 100. For "(30" the offset
    // 3 is the end of the text, where the closing parenthesis was still awaited. "1e39 45"
    // overflows and counts no value at all.
    const text_case cases[] = {
        {"30 90", {0x41F00000, 0x42B40000}},
        {"30,90", {0x41F00000, 0x42B40000}},
        {"30 , 90", {0x41F00000, 0x42B40000}},
        {"  30\t90  ", {0x41F00000, 0x42B40000}},
        {"30\n90", {0x41F00000, 0x42B40000}},
        {"30,\n90", {0x41F00000, 0x42B40000}},
        {"30\r\n90\r\n", {0x41F00000, 0x42B40000}},
        {"12.5, 45", {0x41480000, 0x42340000}},
        {"2*60", {0x42700000, 0x42700000}},
        {"3*7", {0x40E00000, 0x40E00000, 0x40E00000}},
        {"0*5 7", {0x40A00000, 0x40E00000}},
        {"-1*5", {0x40A00000}},
        {"2*3*5", {0x40A00000, 0x40A00000, 0x40A00000}}, // the inner count holds
        {"30/", {0x41F00000}},
        {"30 / 90", {0x41F00000}},
        {"/", {}},
        {"", {}},
        {"   \n\t\n", {}},
        {"\x1a\n30", {}}, // a line of Ctrl+Z ends the text
        {"1e2 45", {0x42C80000, 0x42340000}},
        {"1d2 1q2 100.", {0x42C80000, 0x42C80000, 0x42C80000}},
        {"+.5 -1.5e+1", {0x3F000000, 0xC1700000}},
        {"1+2 5", {0x42C80000, 0x40A00000}},
        {"1e", {0x3F800000}},
        {"T F", {0xBF800000, 0x00000000}},
        {".true. 5", {0xBF800000, 0x40A00000}},
        {"fifty 5", {0x00000000, 0x40A00000}},
        {"(30,2) 45", {0x41F00000, 0x42340000}},
        {"(30,2e1)", {0x41F00000}},
        {"1e-50 45", {0x00000000, 0x42340000}},
        {"-0 45", {0x80000000, 0x42340000}},
        {"0.1", {0x3DCCCCCD}},
        {"16777217", {0x4B800000}},
        {"3.4028235e38", {0x7F7FFFFF}},
        {"1e-45", {0x00000001}},
        {"30 90 120", {0x41F00000, 0x42B40000, 0x42F00000}},
        // Failures, with the values before them.
        {",90", {}, OMNIDIR_NULL_VALUE, 0},
        {"30,,90", {0x41F00000}, OMNIDIR_NULL_VALUE, 3},
        {", ,", {}, OMNIDIR_NULL_VALUE, 0},
        {"2*", {}, OMNIDIR_NULL_VALUE, 0},
        {"2* 45", {}, OMNIDIR_NULL_VALUE, 0},
        {"abc", {}, OMNIDIR_SYNTAX_ERROR, 0},
        {"30 x", {0x41F00000}, OMNIDIR_SYNTAX_ERROR, 3},
        {"3o 90", {}, OMNIDIR_SYNTAX_ERROR, 0},
        {"1.2.3", {}, OMNIDIR_SYNTAX_ERROR, 0},
        {"1e5e5", {}, OMNIDIR_SYNTAX_ERROR, 0},
        {"5-", {}, OMNIDIR_SYNTAX_ERROR, 0},
        {".", {}, OMNIDIR_SYNTAX_ERROR, 0},
        {"*5", {}, OMNIDIR_SYNTAX_ERROR, 0},
        {")", {}, OMNIDIR_SYNTAX_ERROR, 0},
        {"((1,2)", {}, OMNIDIR_SYNTAX_ERROR, 1},
        {"(30, 2) 45", {}, OMNIDIR_SYNTAX_ERROR, 3},
        {"(30,2e-1) 45", {}, OMNIDIR_SYNTAX_ERROR, 3},
        {"'30' 45", {}, OMNIDIR_CONVERSION_ERROR, 0},
        {"1e39 45", {}, OMNIDIR_CONVERSION_ERROR, 0},
        {"15e3.2 1", {}, OMNIDIR_CONVERSION_ERROR, 0},
        {"1.5*2", {}, OMNIDIR_CONVERSION_ERROR, 0},
        {"5 'abc", {0x40A00000}, OMNIDIR_UNFINISHED, 2},
        {"(30,", {}, OMNIDIR_SYNTAX_ERROR, 3},
        {"(30", {}, OMNIDIR_UNFINISHED, 3},
        {"(", {}, OMNIDIR_UNFINISHED, 1},
    };
    for (const text_case& c : cases) {
        // Eight places are more than the longest case needs, so none of them runs out of room. The
        // fill of -7 is a value no case expects.
        std::vector<float> out(8, -7.0f);
        // 99 matches no expected count or offset, so an output left unwritten is noticed.
        std::size_t count = 99, error_at = 99;
        const omnidir_status st = omnidir_from_text(c.text.data(), c.text.size(), out.data(),
                                                    out.size(), &count, &error_at);
        EXPECT_EQ(st, c.st) << "'" << c.text << "'";
        // Must stop the test on a mismatch: count bounds the loop below, and a larger one would
        // index past the end of c.values.
        ASSERT_EQ(count, c.values.size()) << "'" << c.text << "'";
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(bits(out[i]), c.values[i]) << "'" << c.text << "' value " << i;
        if (c.st != OMNIDIR_OK) {
            EXPECT_EQ(error_at, c.error_at) << "'" << c.text << "'";
        }
    }
}

TEST(LibraryFromText, TheRoomGivenIsNeverPassedAndTheCountTellsWhatIsNeeded) {
    // Three places, but the call is told of two; the third shows any write beyond the room.
    float out[3] = {-7.0f, -7.0f, -7.0f};
    std::size_t count = 0;
    // "2*5 6" holds three values: both fives are stored, and the 6 is counted but not written.
    EXPECT_EQ(omnidir_from_text("2*5 6", 5, out, 2, &count, nullptr), OMNIDIR_TOO_MANY_VALUES);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[1], 5.0f);
    EXPECT_EQ(out[2], -7.0f);
    // A count of two thousand million values is counted, not written.
    const std::string_view many = "2147483647*1 2147483647*2";
    // Null output with a room of 0 asks for the count alone. Twice 2147483647 is 4294967294,
    // beyond a signed 32-bit counter.
    EXPECT_EQ(omnidir_from_text(many.data(), many.size(), nullptr, 0, &count, nullptr),
              OMNIDIR_TOO_MANY_VALUES);
    EXPECT_EQ(count, 4294967294u);
    EXPECT_EQ(omnidir_from_text("", 0, nullptr, 0, &count, nullptr), OMNIDIR_OK);
    EXPECT_EQ(count, 0u);
}

TEST(LibraryExact, FamiliesAndFormulasByNameAndTheirStatuses) {
    omnidir_family f{};
    EXPECT_EQ(omnidir_family_named("gaussian", &f), OMNIDIR_OK);
    EXPECT_EQ(f, OMNIDIR_FAMILY_GAUSSIAN);
    EXPECT_EQ(omnidir_family_named("line", &f), OMNIDIR_OK);
    EXPECT_EQ(f, OMNIDIR_FAMILY_LINE);
    EXPECT_EQ(omnidir_family_named("cosine", &f), OMNIDIR_INVALID_ARGUMENT);
    EXPECT_EQ(omnidir_family_named(nullptr, &f), OMNIDIR_INVALID_ARGUMENT);
    omnidir_approximation a{};
    EXPECT_EQ(omnidir_approximation_named("pencil-beam", &a), OMNIDIR_OK);
    EXPECT_EQ(a, OMNIDIR_APPROXIMATION_PENCIL_BEAM);
    EXPECT_EQ(omnidir_approximation_named("formula-101", &a), OMNIDIR_INVALID_ARGUMENT);

    // sin^2, the short dipole: a half-power beamwidth of 90 degrees and D = 1.5.
    double d = 0;
    EXPECT_EQ(omnidir_exact(OMNIDIR_FAMILY_SIN_N, 90.0, 90.0, &d), OMNIDIR_OK);
    EXPECT_NEAR(d, 10 * std::log10(1.5), 1e-9);
    // This family is refused away from 90 degrees, and the output becomes NaN instead of keeping
    // the previous result.
    EXPECT_EQ(omnidir_exact(OMNIDIR_FAMILY_SIN_N, 90.0, 45.0, &d), OMNIDIR_SIN_N_OFF_BROADSIDE);
    EXPECT_TRUE(std::isnan(d));
    EXPECT_EQ(omnidir_exact(OMNIDIR_FAMILY_GAUSSIAN, 200.0, 90.0, &d), OMNIDIR_BEAMWIDTH_OUTSIDE);
    // A number that names no family, as a C caller could pass, has to be refused.
    EXPECT_EQ(omnidir_exact(static_cast<omnidir_family>(3), 30.0, 90.0, &d),
              OMNIDIR_INVALID_ARGUMENT);
    EXPECT_EQ(omnidir_approximation_db(OMNIDIR_APPROXIMATION_PENCIL_BEAM, 30.0, 90.0, &d),
              OMNIDIR_OK);
    // 41253 / 10800 is about 3.82, or 5.82 dB.
    EXPECT_NEAR(d, 10 * std::log10(41253.0 / (360.0 * 30.0)), 1e-9);

    // Pair 0 is good; pair 1 has the beamwidth of 200 refused above; pair 2 points at 0 degrees
    // and fails as well.
    const double b[] = {30, 200, 60}, t[] = {90, 90, 0};
    double out[3];
    std::size_t first = 9;
    EXPECT_EQ(omnidir_exact_n(OMNIDIR_FAMILY_GAUSSIAN, 3, b, t, out, &first),
              OMNIDIR_BEAMWIDTH_OUTSIDE);
    // Two elements are NaN, yet only the first of them is named, and the status returned is that
    // one's.
    EXPECT_EQ(first, 1u);
    EXPECT_FALSE(std::isnan(out[0]));
    EXPECT_TRUE(std::isnan(out[1]) && std::isnan(out[2]));
    EXPECT_EQ(omnidir_approximation_n(OMNIDIR_APPROXIMATION_SQUARE_ROOT, 3, b, t, out, &first),
              OMNIDIR_BEAMWIDTH_OUTSIDE);
    EXPECT_EQ(first, 1u);
}

TEST(LibraryPattern, ACutGivesItsDirectivityAndTheDialogsEstimateBesideIt) {
    // sin^2 theta, linear, every degree: D = 1.5 within the trapezoid rule's error.
    std::vector<double> angles, levels;
    // Both ends are included, giving 181 points. The integral of sin^3 over the half turn is 4/3,
    // and 2 / (4/3) = 1.5.
    for (int i = 0; i <= 180; ++i) {
        angles.push_back(i);
        const double s = std::sin(i * 3.14159265358979323846 / 180);
        levels.push_back(s * s);
    }
    omnidir_pattern_summary s{};
    ASSERT_EQ(omnidir_pattern_cut(angles.size(), angles.data(), levels.data(),
                                  OMNIDIR_ANGLES_ZENITH, OMNIDIR_LEVELS_LINEAR, &s),
              OMNIDIR_OK);
    EXPECT_NEAR(s.directivity, 1.5, 1e-3);
    // sin^2 is one half at 45 and 135 degrees, both of them sampled angles, so the tolerance can
    // be far tighter than the directivity's.
    EXPECT_NEAR(s.beamwidth, 90.0, 1e-6);
    EXPECT_EQ(s.peak_theta, 90.0);
    float estimate = 0;
    // Feeds the summary's own beamwidth and direction back into the public estimate; equal bits
    // show that the summary reports the same calculation.
    ASSERT_EQ(omnidir_estimate(s.estimate_beamwidth, s.estimate_theta, &estimate), OMNIDIR_OK);
    EXPECT_EQ(bits(s.estimate_db), bits(estimate));
    // The sign matters: positive when the estimate lies above the integrated directivity.
    EXPECT_NEAR(s.error_db, static_cast<double>(s.estimate_db) - s.directivity_db, 1e-12);

    // A point out of order is named by its index.
    angles[50] = 10;
    EXPECT_EQ(omnidir_pattern_cut(angles.size(), angles.data(), levels.data(),
                                  OMNIDIR_ANGLES_ZENITH, OMNIDIR_LEVELS_LINEAR, &s),
              OMNIDIR_ANGLES_NOT_INCREASING);
    EXPECT_EQ(s.point, 50u);
    // The first two angles, 0 and 1, are in order, so the number of points is the only thing
    // wrong.
    EXPECT_EQ(omnidir_pattern_cut(2, angles.data(), levels.data(), OMNIDIR_ANGLES_ZENITH,
                                  OMNIDIR_LEVELS_LINEAR, &s),
              OMNIDIR_TOO_FEW_POINTS);
    EXPECT_EQ(omnidir_pattern_cut(3, nullptr, levels.data(), OMNIDIR_ANGLES_ZENITH,
                                  OMNIDIR_LEVELS_LINEAR, &s),
              OMNIDIR_INVALID_ARGUMENT);
}

} // namespace
