// The table tool's rows: numbers as the dialog's renderer prints them, and each format's bytes.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "numbers/fixed_field.h"
#include "platform/os.h"
#include "table/output_formats.h"
#include "table/text_encoding.h"

namespace omnidir::table {
namespace {

// Checks how numbers become text and how rows of them become each format's bytes. This helper
// calls the renderer directly for a field of seven characters and strips the blanks, which gives a
// reference for rendered() at two decimals; rendered() in turn is the reference for render_memo.
// Whole documents go through a row_writer into an output_sink over a temporary file and are read
// back after a flush. A device that refuses writes covers the failing path.
std::string field7(float v) {
    char f[7];
    cvt_ieee_s_to_text_ex(v, 7, 2, 0, k_fixed_point, f);
    std::string s(f, 7);
    return s.substr(s.find_first_not_of(' '));
}

struct render_case {
    float value;
    int digits;
    const char* text;
};

TEST(OutputFormats, NumbersAreTheRenderersWithoutTheFieldsBlanks) {
    // A value that rounds to zero loses its sign, while -0.006 keeps it as -0.01. The length is
    // not bound to a field: the largest negative value with nine decimals takes 50 characters.
    const render_case cases[] = {
        {12.34f, 2, "12.34"},
        {0.125f, 2, "0.12"}, // exact tie, to even
        {0.375f, 2, "0.38"},
        {2.675f, 2, "2.67"}, // stored just below
        {-0.004f, 2, "0.00"},
        {-0.006f, 2, "-0.01"},
        {-0.0f, 2, "0.00"},
        {12.5f, 0, "12"}, // no bare point
        {13.5f, 0, "14"},
        {0.4f, 0, "0"},
        {0.1f, 9, "0.100000001"},
        {3.4028235e38f, 1, "340282346638528859811704183484516925440.0"},
        {-3.4028235e38f, 9, "-340282346638528859811704183484516925440.000000000"},
        {std::bit_cast<float>(1u), 2, "0.00E+00"}, // subnormal: the renderer's zero form
        {std::bit_cast<float>(1u), 0, "0E+00"},    // ... without its bare point
    };
    for (const render_case& c : cases)
        EXPECT_EQ(rendered(c.value, c.digits), c.text) << c.value << " " << c.digits;
}

// The number grammar of JSON (RFC 8259): -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
bool json_number(const std::string& t) {
    std::size_t i = 0;
    // Moves i past a run of digits and returns how many there were; zero means that a required
    // digit is absent.
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i - from;
    };
    if (i < t.size() && t[i] == '-')
        ++i;
    const std::size_t integer_from = i;
    const std::size_t integer = digits();
    // Refuses ".5", which has no integer digit, and "00.5", which has a leading zero; a single
    // zero as in "0.5" passes.
    if (integer == 0 || (integer > 1 && t[integer_from] == '0'))
        return false;
    // A point needs a digit after it, so a bare "12." fails.
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    // Leading zeros are allowed in the exponent, so the zero form "0E+00" passes.
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // Text left over after a valid number is a failure too.
    return i == t.size();
}

TEST(OutputFormats, EveryTextIsAJsonNumberAtEveryNumberOfDecimals) {
    const std::uint32_t bits[] = {
        0x00000000, 0x80000000, // zeros
        0x00000001, 0x80000001, // the smallest subnormals: the renderer's zero form
        0x007FFFFF, 0x00800000, // the largest subnormal, the smallest normal
        0x3F000000, 0xBF000000, // 0.5: a leading zero
        0x3B83126F, 0xBB83126F, // 0.004: rounds to zero
        0x3F7FBE77,             // 0.999: carries into the integer
        0x41480000, 0x501502F9, // 12.5, 1e10
        0x7F7FFFFF, 0xFF7FFFFF, // the largest finite values
    };
    // Each pattern is tried at each count of decimals, since zero decimals and a carry into the
    // integer change the shape of the text.
    for (std::uint32_t b : bits)
        for (int digits = 0; digits <= k_max_digits; ++digits)
            EXPECT_TRUE(json_number(rendered(std::bit_cast<float>(b), digits)))
                << std::hex << b << " " << std::dec << digits << ": "
                << rendered(std::bit_cast<float>(b), digits);
}

struct showing_case {
    float value;
    int digits;
    // The decimals needed, at least those asked for, or nothing where even the most decimals show
    // only zeros.
    std::optional<int> shown;
};

TEST(OutputFormats, TheDecimalsThatShowASmallValueAsNonzero) {
    const showing_case cases[] = {
        {30.0f, 2, 2},
        {0.006f, 2, 2}, // shows as 0.01
        {0.004f, 2, 3}, // 0.00, then 0.004
        {1e-8f, 2, 8},  // the inverse search's beamwidth for 100 dB
        {1e-8f, 9, 9},  // never fewer than asked for
        {6e-10f, 2, 9}, // rounds up to the last of nine decimals
        {4e-10f, 2, std::nullopt},
        {std::bit_cast<float>(1u), 0, std::nullopt}, // the zero form's exponent is no digit
    };
    for (const showing_case& c : cases)
        EXPECT_EQ(digits_showing(c.value, c.digits), c.shown) << c.value << " " << c.digits;
}

TEST(OutputFormats, TwoDecimalsAreTheDialogsSevenCharacterField) {
    // Values whose text fits seven characters, since a wider one could not match the field. The
    // last two sit at the edge: -999.995f is stored slightly nearer zero, so it gives -999.99 and
    // not the eight characters of -1000.00.
    for (float v : {0.0f, 0.005f, 0.995f, 5.6388f, 81.78f, 466.6f, 9999.994f, -999.995f})
        EXPECT_EQ(rendered(v, 2), field7(v)) << v;
}

// The text as the exact field lays it out, the long way round, as the tool has always made it:
// the field a billion needs, or the widest when that one overflows; its leading blanks dropped
// (NaN and the infinities, written from the field's left, keep the blanks after them); and with
// no decimals the bare point dropped wherever it stands.
std::string exact_text(float value, int digits) {
    char field[k_render_width];
    int width = digits + 12;
    if (cvt_ieee_s_to_text_exact(value, width, digits, 0, k_fixed_point, field) ==
        field_status::overflow) {
        width = k_render_width;
        cvt_ieee_s_to_text_exact(value, width, digits, 0, k_fixed_point, field);
    }
    std::string t(field, static_cast<std::size_t>(width));
    t.erase(0, t.find_first_not_of(' '));
    if (digits == 0) {
        const std::size_t point = t.find('.');
        if (point != std::string::npos && point > 0 &&
            (point + 1 == t.size() || t[point + 1] == 'E'))
            t.erase(point, 1);
    }
    return t;
}

// The edges of the short way: zero of either sign, what rounds to zero (no sign), exact ties at
// each number of decimals (to even), the carry into a new integer digit, the least normal and the
// greatest subnormal, 2^32 and its neighbours (where the short way ends), the shifts of 63 and 64
// bits, and NaN and the infinities.
constexpr std::uint32_t k_render_edges[] = {
    0x00000000u, 0x80000000u, 0x00000001u, 0x807FFFFFu, 0x00800000u, 0x80800000u, 0x1F800000u,
    0x1F7FFFFFu, 0x20000000u, 0x3F000000u, 0xBF000000u, 0x3EC00000u, 0x3FC00000u, 0x40200000u,
    0x3E000000u, 0x3D800000u, 0x3C000000u, 0xBC000000u, 0x3B800000u, 0x3A800000u, 0x3F7FFFFFu,
    0x411FD70Au, 0x447A0000u, 0x4E6E6B28u, 0x4F7FFFFFu, 0x4F800000u, 0x4F800001u, 0xCF7FFFFFu,
    0xCF800000u, 0x4B800000u, 0x4B7FFFFFu, 0x7F7FFFFFu, 0x7F800000u, 0xFF800000u, 0x7FC00000u,
    0xFFC00001u, 0x3BA3D70Au, 0xBBA3D70Au, 0x3C23D70Au, 0x42C7FFFFu, 0x461C3FFFu, 0x461C4000u};

::testing::AssertionResult same_text(std::uint32_t bits, int digits) {
    const float v = std::bit_cast<float>(bits);
    const std::string want = exact_text(v, digits);
    const std::string got = rendered(v, digits);
    if (got == want)
        return ::testing::AssertionSuccess();
    char name[16];
    std::snprintf(name, sizeof name, "0x%08X", static_cast<unsigned>(bits));
    return ::testing::AssertionFailure()
           << name << " with " << digits << " decimals: '" << got << "', not '" << want << "'";
}

TEST(OutputFormats, EveryTextIsTheExactFieldsAtTheEdges) {
    for (int digits = 0; digits <= k_max_digits; ++digits)
        for (const std::uint32_t bits : k_render_edges)
            EXPECT_TRUE(same_text(bits, digits));
}

// Strided over every bit pattern, and densely over the values a table holds (0.001 to 10^5 of
// either sign), at every number of decimals.
TEST(OutputFormats, EveryTextIsTheExactFieldsOverASweep) {
    constexpr std::uint32_t k_stride = 0x3FFFu;         // odd, so each step lands on other low bits
    constexpr std::uint32_t k_dense_from = 0x3A83126Fu; // 0.001
    constexpr std::uint32_t k_dense_to = 0x47C35000u;   // 10^5
    constexpr std::uint32_t k_dense_stride = 0x1FFBu;
    for (int digits = 0; digits <= k_max_digits; ++digits) {
        int failures = 0;
        std::uint32_t bits = 0;
        do {
            const ::testing::AssertionResult same = same_text(bits, digits);
            if (!same && failures++ < 5)
                ADD_FAILURE() << same.message();
            bits += k_stride;
        } while (bits >= k_stride);
        for (std::uint32_t b = k_dense_from; b <= k_dense_to; b += k_dense_stride) {
            for (const std::uint32_t sign : {0u, 0x80000000u}) {
                const ::testing::AssertionResult same = same_text(b | sign, digits);
                if (!same && failures++ < 5)
                    ADD_FAILURE() << same.message();
            }
        }
        EXPECT_EQ(failures, 0) << digits << " decimals";
    }
}

TEST(OutputFormats, RememberedTextsAreAlwaysTheValuesOwn) {
    // Far more values than slots, each seen several times and in between others that share its
    // slot: a stale slot would hand back another value's text.
    render_memo memo(3);
    // A fixed seed and unsigned arithmetic that wraps give the same values on each run.
    std::uint32_t state = 12345;
    std::vector<float> values;
    for (int i = 0; i < 5000; ++i) {
        state = state * 1664525u + 1013904223u;
        // Hundredths from 0.00 to 359.99.
        values.push_back(static_cast<float>(state % 36000) / 100.0f);
    }
    // The later passes meet slots that hold either the value's own text or that of another value
    // sharing the slot.
    for (int pass = 0; pass < 3; ++pass)
        for (float v : values)
            ASSERT_EQ(memo.text(v), rendered(v, 3)) << v;
    // The two zeros compare equal but differ in their bits; whichever is asked for first, neither
    // text may show a sign.
    EXPECT_EQ(memo.text(-0.0f), "0.000");
    EXPECT_EQ(memo.text(0.0f), "0.000");
}

struct closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string written(output_format format, int digits, int rows) {
    std::unique_ptr<std::FILE, closer> f(std::tmpfile());
    output_sink sink(fileno(f.get()));
    row_writer w(sink, format, digits);
    w.begin();
    if (rows > 0)
        w.row(30.0f, 90.0f, 5.6388f);
    if (rows > 1)
        w.row(100.0f, 0.001f, 48.99f);
    w.end();
    EXPECT_TRUE(sink.flush());
    std::string out(4096, '\0');
    std::rewind(f.get());
    out.resize(std::fread(out.data(), 1, out.size(), f.get()));
    return out;
}

struct format_case {
    output_format format;
    int rows;
    const char* bytes;
};

TEST(OutputFormats, EachFormatsBytes) {
    // The table's columns are as wide as their headings, with two blanks between and the numbers
    // set to the right: 30.00 gets eight blanks under the 13 characters of beamwidth_deg. In JSON
    // a comma follows a row only when another row comes after it.
    const format_case cases[] = {
        {output_format::csv, 2,
         "beamwidth_deg,theta_deg,directivity_db\n30.00,90.00,5.64\n100.00,0.00,48.99\n"},
        {output_format::csv, 0, "beamwidth_deg,theta_deg,directivity_db\n"},
        {output_format::tsv, 1, "beamwidth_deg\ttheta_deg\tdirectivity_db\n30.00\t90.00\t5.64\n"},
        {output_format::table, 2,
         "beamwidth_deg  theta_deg  directivity_db\n"
         "        30.00      90.00            5.64\n"
         "       100.00       0.00           48.99\n"},
        {output_format::json, 2,
         "[\n"
         "  {\"beamwidth_deg\": 30.00, \"theta_deg\": 90.00, \"directivity_db\": 5.64},\n"
         "  {\"beamwidth_deg\": 100.00, \"theta_deg\": 0.00, \"directivity_db\": 48.99}\n"
         "]\n"},
        {output_format::json, 0, "[\n]\n"},
    };
    for (const format_case& c : cases)
        EXPECT_EQ(written(c.format, 2, c.rows), c.bytes);
}

TEST(OutputFormats, AFailedWriteIsKeptAndReported) {
    std::unique_ptr<std::FILE, closer> full(std::fopen("/dev/full", "w"));
    ASSERT_TRUE(full);
    output_sink sink(fileno(full.get()));
    row_writer w(sink, output_format::csv, 2);
    w.begin();
    for (int i = 0; i < 10000; ++i)
        w.row(30.0f, 90.0f, 5.64f);
    EXPECT_FALSE(sink.flush());
    EXPECT_EQ(sink.error(), ENOSPC);
}

std::vector<std::string> lines_of(const std::string& out) {
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < out.size();) {
        const std::size_t end = out.find('\n', from);
        lines.push_back(out.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

// The lines of the aligned columns all take the same columns on a terminal: the rows held back
// fit the widths, up to the widest a passed-through column takes; past them, a wider text is cut
// with the marker.
TEST(OutputFormats, TheAlignedColumnsLineUpPastTheRowsHeldBack) {
    output_sink sink;
    row_writer w(sink, output_format::table, 2);
    w.begin({"note"});
    const std::vector<std::string> narrow = {"ab"};
    const std::vector<std::string> wide = {"H\xC3\xB6he, a longer text"};
    w.row(30.0f, 90.0f, 5.64f, &wide);
    for (std::size_t i = 1; i < row_writer::k_held_rows; ++i)
        w.row(30.0f, 90.0f, 5.64f, &narrow);
    const std::vector<std::string> later = {std::string(30, 'y')};
    w.row(30.0f, 90.0f, 5.64f, &later);
    w.end();
    const std::vector<std::string> lines = lines_of(sink.take());
    ASSERT_EQ(lines.size(), row_writer::k_held_rows + 2);
    EXPECT_EQ(lines[0], "beamwidth_deg  theta_deg                 note  directivity_db");
    EXPECT_EQ(lines[1], "        30.00      90.00  H\xC3\xB6he, a longer text            5.64");
    EXPECT_EQ(lines[2], "        30.00      90.00                   ab            5.64");
    EXPECT_EQ(lines.back(),
              "        30.00      90.00  yyyyyyyyyyyyyyyyyy\xE2\x80\xA6            5.64");
    for (const std::string& line : lines)
        ASSERT_EQ(display_width(line), display_width(lines[0])) << line;

    output_sink capped;
    row_writer c(capped, output_format::table, 2);
    c.begin({"note"});
    const std::vector<std::string> widest(1, std::string(row_writer::k_widest_passed + 9, 'x'));
    c.row(30.0f, 90.0f, 5.64f, &widest);
    c.end();
    const std::vector<std::string> cut = lines_of(capped.take());
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1], "        30.00      90.00  " +
                          std::string(row_writer::k_widest_passed - 1, 'x') +
                          "\xE2\x80\xA6            5.64");
    EXPECT_EQ(display_width(cut[0]), display_width(cut[1]));
}

TEST(OutputFormats, SpreadsheetDelimitersAndTheDecimalComma) {
    const std::vector<std::string> texts = {"a;b", "5,6", " x", "#1", "say \"hi\""};
    struct {
        output_style style;
        output_format format;
        const char* bytes;
    } const cases[] = {
        {{';', true},
         output_format::csv,
         "beamwidth_deg;theta_deg;a;b;c;d;e;directivity_db\n"
         "30,00;90,00;\"a;b\";5,6;\" x\";\"#1\";\"say \"\"hi\"\"\";5,64\n"},
        {{',', true},
         output_format::csv,
         "beamwidth_deg,theta_deg,a,b,c,d,e,directivity_db\n"
         "\"30,00\",\"90,00\",a;b,\"5,6\",\" x\",\"#1\",\"say \"\"hi\"\"\",\"5,64\"\n"},
        {{'\t', false},
         output_format::csv,
         "beamwidth_deg\ttheta_deg\ta\tb\tc\td\te\tdirectivity_db\n"
         "30.00\t90.00\ta;b\t5,6\t\" x\"\t\"#1\"\t\"say \"\"hi\"\"\"\t5.64\n"},
        {{',', true},
         output_format::tsv,
         "beamwidth_deg\ttheta_deg\ta\tb\tc\td\te\tdirectivity_db\n"
         "30,00\t90,00\ta;b\t5,6\t x\t#1\tsay \"hi\"\t5,64\n"},
    };
    for (const auto& c : cases) {
        output_sink sink;
        row_writer w(sink, c.format, 2, c.style);
        w.begin({"a", "b", "c", "d", "e"});
        w.row(30.0f, 90.0f, 5.64f, &texts);
        w.end();
        EXPECT_EQ(sink.take(), c.bytes);
    }
    // The rows without passed-through texts, the fast way.
    output_sink sink;
    row_writer w(sink, output_format::csv, 2, output_style{';', false});
    w.begin();
    w.row(30.0f, 90.0f, 5.64f);
    EXPECT_EQ(sink.take(), "beamwidth_deg;theta_deg;directivity_db\n30.00;90.00;5.64\n");
}

// A file-size limit, as the system applies it: a write that reaches it moves the bytes below it,
// the next fails with EFBIG.
std::size_t g_room = 0;
platform::io_result write_below_limit(platform::handle h, const char* bytes, std::size_t count) {
    if (g_room == 0)
        return {-1, EFBIG};
    const std::size_t n = std::min(count, g_room);
    const ssize_t moved = ::write(h, bytes, n);
    if (moved < 0)
        return {-1, errno};
    g_room -= static_cast<std::size_t>(moved);
    return {moved, 0};
}

std::string file_bytes(std::FILE* f) {
    std::fflush(f);
    std::string out(1 << 16, '\0');
    out.resize(::pread(fileno(f), out.data(), out.size(), 0));
    return out;
}

// The rows a limited file is left with: every row's end, header included, as the writer makes
// them one at a time; a passed-through text with a line end inside its quotes ends no row.
TEST(OutputFormats, AFailedWriteOntoAFileIsTakenBackToTheLastWholeRow) {
    const std::vector<std::string> passed[] = {{"a\nb"}, {"plain"}, {"\"q\"\n,"}, {""}};
    for (const output_format format :
         {output_format::csv, output_format::tsv, output_format::table, output_format::json}) {
        std::vector<std::string> whole_rows; // the output after the header and each row
        std::string all;
        {
            std::unique_ptr<std::FILE, closer> f(std::tmpfile());
            output_sink sink(fileno(f.get()), true);
            row_writer w(sink, format, 2);
            w.begin({"note"});
            ASSERT_TRUE(sink.flush());
            whole_rows.push_back(file_bytes(f.get()));
            for (int i = 0; i < 12; ++i) {
                w.row(30.0f + static_cast<float>(i), 90.0f, 5.64f, &passed[i % 4]);
                ASSERT_TRUE(sink.flush());
                whole_rows.push_back(file_bytes(f.get()));
            }
            all = whole_rows.back();
        }
        platform::system_calls saved = platform::calls();
        for (std::size_t limit = 0; limit <= all.size(); ++limit) {
            std::unique_ptr<std::FILE, closer> f(std::tmpfile());
            platform::calls().write = write_below_limit;
            g_room = limit;
            {
                output_sink sink(fileno(f.get()), true);
                row_writer w(sink, format, 2);
                w.begin({"note"});
                for (int i = 0; i < 12; ++i)
                    w.row(30.0f + static_cast<float>(i), 90.0f, 5.64f, &passed[i % 4]);
                const bool flushed = sink.flush();
                EXPECT_EQ(flushed, limit == all.size());
                EXPECT_EQ(sink.error(), flushed ? 0 : EFBIG);
            }
            platform::calls() = saved;
            std::string want;
            for (const std::string& rows : whole_rows)
                if (rows.size() <= limit)
                    want = rows;
            ASSERT_EQ(file_bytes(f.get()), want)
                << "format " << static_cast<int>(format) << ", limit " << limit;
            EXPECT_EQ(::lseek(fileno(f.get()), 0, SEEK_CUR), static_cast<off_t>(want.size()));
        }
    }
}

// Onto a file that is replaced (the sink cuts nothing), a failed write stays as it went out:
// the file is discarded whole.
TEST(OutputFormats, AFailedWriteIsLeftWhereNothingIsCut) {
    std::unique_ptr<std::FILE, closer> f(std::tmpfile());
    platform::system_calls saved = platform::calls();
    platform::calls().write = write_below_limit;
    g_room = 50;
    output_sink sink(fileno(f.get()));
    row_writer w(sink, output_format::csv, 2);
    w.begin();
    w.row(30.0f, 90.0f, 5.64f);
    EXPECT_FALSE(sink.flush());
    platform::calls() = saved;
    EXPECT_EQ(file_bytes(f.get()).size(), 50u);
}

// The aligned columns write the rows they held back all at once: a limited file is left with
// the lines that went out whole, every one a row.
TEST(OutputFormats, TheAlignedRowsHeldBackAreTakenBackToTheLastWholeRow) {
    const std::vector<std::string> passed = {"two\nlines"};
    std::string all;
    {
        output_sink sink;
        row_writer w(sink, output_format::table, 2);
        w.begin({"note"});
        for (int i = 0; i < 12; ++i)
            w.row(30.0f + static_cast<float>(i), 90.0f, 5.64f, &passed);
        w.end();
        all = sink.take();
    }
    platform::system_calls saved = platform::calls();
    for (std::size_t limit = 0; limit <= all.size(); ++limit) {
        std::unique_ptr<std::FILE, closer> f(std::tmpfile());
        platform::calls().write = write_below_limit;
        g_room = limit;
        {
            output_sink sink(fileno(f.get()), true);
            row_writer w(sink, output_format::table, 2);
            w.begin({"note"});
            for (int i = 0; i < 12; ++i)
                w.row(30.0f + static_cast<float>(i), 90.0f, 5.64f, &passed);
            w.end();
            EXPECT_EQ(sink.flush(), limit == all.size());
        }
        platform::calls() = saved;
        const std::size_t last_line_end = all.rfind('\n', limit == 0 ? 0 : limit - 1);
        const std::string want = limit == all.size()
                                     ? all
                                     : (last_line_end == std::string::npos || last_line_end >= limit
                                            ? std::string()
                                            : all.substr(0, last_line_end + 1));
        ASSERT_EQ(file_bytes(f.get()), want) << "limit " << limit;
    }
}

TEST(OutputFormats, FormatNames) {
    EXPECT_EQ(output_format_named("csv"), output_format::csv);
    EXPECT_EQ(output_format_named("tsv"), output_format::tsv);
    EXPECT_EQ(output_format_named("table"), output_format::table);
    EXPECT_EQ(output_format_named("json"), output_format::json);
    // Names match by case, and an unknown one gives no format.
    EXPECT_FALSE(output_format_named("CSV"));
}

// The exact directivities and the other estimates are doubles: correctly rounded at the
// decimals asked for, a zero without its sign, and what is not finite as a word that JSON
// writes as null.
TEST(OutputFormats, DoublesRoundedAtTheDecimalsAskedFor) {
    struct rendering {
        double value;
        int digits;
        const char* text;
    };
    const rendering table[] = {
        {5.681471, 2, "5.68"},
        {-0.0427, 2, "-0.04"},
        {-0.004, 2, "0.00"},
        {-0.0, 3, "0.000"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-0.4, 0, "0"},
        {0.12345678951, 9, "0.123456790"},
        {1e20, 1, "100000000000000000000.0"},
        {HUGE_VAL, 2, "inf"},
        {-HUGE_VAL, 2, "-inf"},
        {NAN, 2, "nan"},
    };
    for (const rendering& r : table)
        EXPECT_EQ(rendered_double(r.value, r.digits), r.text) << r.value << " " << r.digits;
    output_sink sink;
    row_writer w(sink, output_format::json, 2);
    w.set_extra_columns({"exact_db", "phi_spread_db"});
    w.begin();
    const std::vector<std::string> extras = {"5.68", "inf"};
    w.row(30, 90, 5.64f, nullptr, &extras);
    w.end();
    EXPECT_EQ(sink.take(), "[\n  {\"beamwidth_deg\": 30.00, \"theta_deg\": 90.00, "
                           "\"directivity_db\": 5.64, \"exact_db\": 5.68, "
                           "\"phi_spread_db\": null}\n]\n");
}

} // namespace
} // namespace omnidir::table
