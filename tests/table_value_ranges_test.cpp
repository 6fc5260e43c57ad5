// Value lists and ranges of the table tool: exact decimal steps, each value read as typed.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table/value_ranges.h"

namespace omnidir::table {
namespace {

// Reads the list back through size() and at(), the same index access the range tests below use, so
// one comparison covers the count, the order and the spelling of the values.
std::vector<std::string> texts(const value_list& l) {
    std::vector<std::string> out;
    for (std::uint64_t i = 0; i < l.size(); ++i)
        out.push_back(l.at(i).text);
    return out;
}

struct list_case {
    const char* listed;
    std::vector<std::string> texts;
};

TEST(ValueRanges, ListsAndRangesGiveTheTextsAUserWouldType) {
    // A range without a step goes up by 1, as in 88:90. For 1:2:0.4 the values are 1, 1.4 and 1.8;
    // the next would be 2.2, past the end, so the list stops there.
    const list_case cases[] = {
        {"30", {"30"}},
        {"1d2", {"1d2"}}, // a single value keeps its own text
        {"30,60,90", {"30", "60", "90"}},
        {"5:20:5", {"5", "10", "15", "20"}},
        {"88:90", {"88", "89", "90"}},
        {"90:60:-15", {"90", "75", "60"}},
        {"0:1:0.25", {"0", "0.25", "0.5", "0.75", "1"}},
        {"1:2:0.4", {"1", "1.4", "1.8"}}, // the end need not be reached exactly
        {"-0.2:0.2:0.1", {"-0.2", "-0.1", "0", "0.1", "0.2"}},
        {"1e1:3e1:1e1", {"10", "20", "30"}},
        {"0.001:0.003:0.001", {"0.001", "0.002", "0.003"}},
        {"7:7:3", {"7"}},
        {"10,1:2,0.5", {"10", "1", "2", "0.5"}},
    };
    for (const list_case& c : cases) {
        std::string error;
        const auto l = value_list::parse(c.listed, error);
        // This must be an ASSERT: the next line dereferences the result, which is empty when
        // parsing failed.
        ASSERT_TRUE(l) << c.listed << ": " << error;
        EXPECT_EQ(texts(*l), c.texts) << c.listed;
    }
}

TEST(ValueRanges, EachRangeValueIsTheValueItsTextReadsAs) {
    // Stepping in binary would reach 0.30000000000000004 and so on; the dialog reads "0.3".
    std::string error;
    const auto l = value_list::parse("0:3:0.1", error);
    ASSERT_TRUE(l);
    ASSERT_EQ(l->size(), 31u);
    int binary_differs = 0;
    // Steps in single precision alongside the list, to show that plain addition would drift away
    // from the typed values.
    float sum = 0.0f;
    for (std::uint64_t i = 0; i < l->size(); ++i) {
        const typed_value v = l->at(i);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(v.value),
                  std::bit_cast<std::uint32_t>(*dialog_value(v.text)))
            << v.text;
        // Compared before the addition below, so at index i the sum holds i additions of 0.1f,
        // matching the list's value i times 0.1.
        binary_differs +=
            std::bit_cast<std::uint32_t>(sum) != std::bit_cast<std::uint32_t>(v.value);
        sum += 0.1f;
    }
    EXPECT_GT(binary_differs, 0); // the case the exact steps are for
}

TEST(ValueRanges, AMillionValuesTakeNoListOfTheirOwn) {
    std::string error;
    const auto l = value_list::parse("0:100:0.0001", error);
    ASSERT_TRUE(l);
    // 100 / 0.0001 is a million steps, plus one for the start. Index 123457 is then 123457 *
    // 0.0001 = 12.3457.
    EXPECT_EQ(l->size(), 1000001u);
    EXPECT_EQ(l->at(123457).text, "12.3457");
    EXPECT_EQ(l->at(1000000).text, "100");
}

TEST(ValueRanges, RememberedValuesAreAlwaysTheTextsOwn) {
    // Far more texts than slots, each met several times among others that share its slot, and
    // texts that are no number between them: a stale slot would give another text's value.
    value_memo memo;
    std::vector<std::string> texts;
    std::uint32_t state = 777;
    for (int i = 0; i < 5000; ++i) {
        // The unsigned arithmetic wraps at 2^32, which keeps the sequence defined and the same on
        // each run.
        state = state * 1664525u + 1013904223u;
        texts.push_back(std::to_string(state % 36000) + "." + std::to_string(state % 7));
        texts.push_back(i % 2 ? "abc" : "1e39");
    }
    texts.push_back("123456789012345678901234567890"); // longer than any slot holds
    // The first pass meets most texts as new; the later two ask again after thousands of others
    // have gone through the memo.
    for (int pass = 0; pass < 3; ++pass) {
        for (const std::string& t : texts) {
            const auto want = dialog_value(t);
            const auto got = memo.value(t);
            // Checked before any dereference: a text that is no number must stay without a value
            // on repeated lookups too.
            ASSERT_EQ(got.has_value(), want.has_value()) << t;
            if (want) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(*got), std::bit_cast<std::uint32_t>(*want))
                    << t;
            }
        }
    }
}

struct bad_case {
    const char* listed;
    const char* error;
};

TEST(ValueRanges, BadListsSayWhatIsWrong) {
    const bad_case cases[] = {
        {"abc", "'abc' is not a number"},
        {"T", "'T' is not a number"},
        {"1e39", "'1e39' is beyond the single-precision range"},
        {"30,,60", "an empty value in the list"},
        {"", "an empty value in the list"},
        {"1:2:0", "the range '1:2:0' has a step of zero"},
        {"90:5:5", "the range '90:5:5' steps away from its end"},
        {"1:x", "'1:x' is not a range START:STOP[:STEP] of decimal numbers of at most 18 digits"},
        {"1:2:3:4",
         "'1:2:3:4' is not a range START:STOP[:STEP] of decimal numbers of at most 18 digits"},
        {"0:1e30:1e-30", "the range '0:1e30:1e-30' needs too many digits"},
        {"1e38:1e39:1e38",
         "the range '1e38:1e39:1e38' reaches 1000000000000000000000000000000000000000, "
         "beyond single precision"},
    };
    for (const bad_case& c : cases) {
        // A fresh string for each row, so a message left by the row before cannot satisfy the
        // comparison.
        std::string error;
        EXPECT_FALSE(value_list::parse(c.listed, error)) << c.listed;
        EXPECT_EQ(error, c.error) << c.listed;
    }
}

TEST(ValueRanges, DecimalTextHasNoExponentAndNoTrailingZeros) {
    EXPECT_EQ(decimal_text(0, -3), "0");
    EXPECT_EQ(decimal_text(1500, -3), "1.5");
    EXPECT_EQ(decimal_text(-5, -2), "-0.05");
    EXPECT_EQ(decimal_text(12, 2), "1200");
    // The smallest 64-bit value is written as a subtraction because its magnitude does not fit a
    // signed literal. It also has no positive counterpart, so the sign cannot be handled by simply
    // negating the number.
    EXPECT_EQ(decimal_text(-9223372036854775807 - 1, 0), "-9223372036854775808");
}

} // namespace
} // namespace omnidir::table
