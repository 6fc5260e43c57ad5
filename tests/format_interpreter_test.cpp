// The format interpreter walked with a recording sink, over the dialog's lists and a few that
// exercise groups, reversion and the invalid codes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog/format_lists.h"
#include "io/format_interpreter.h"
#include "io/format_items.h"

namespace omnidir {
namespace {

// Walks a list until its format end, recording what each stop was.
std::vector<std::string> walk(const std::uint8_t* list, int stops = 64) {
    format_state f;
    f.list = list;
    std::vector<std::string> seen;
    for (int i = 0; i < stops; ++i) {
        // The interpreter hands over a repeated item once, with its count in f.repeat, and the
        // walk uses up the rest. A count of 20 gives one stop from the call and 19 from here, each
        // recorded from the fields the call left in f.
        if (f.repeat >= 2) {
            --f.repeat;
        } else if (status s = for__interp_fmt(f); failed(s)) {
            // The message number goes into the result, so a test can tell which error stopped the
            // walk and what came before it.
            seen.push_back("fail " + std::to_string(message_number(s)));
            return seen;
        }
        switch (f.cls) {
        case item_class::literal:
            // The text is taken by its length, and the quotes keep its blanks visible and a
            // literal apart from the marks used for other stops.
            seen.push_back(std::string("'").append(f.literal, f.literal_length).append("'"));
            break;
        case item_class::record_break:
            seen.push_back("/");
            break;
        case item_class::suppress_advance:
            seen.push_back("$");
            break;
        case item_class::data:
            // Every code other than fixed is recorded as A, and d is always written, so a
            // one-character field reads "A1.0".
            seen.push_back(std::string(f.code == item_code::fixed ? "F" : "A")
                               .append(std::to_string(f.w))
                               .append(".")
                               .append(std::to_string(f.d)));
            break;
        case item_class::colon:
            seen.push_back(":");
            break;
        case item_class::format_end:
            seen.push_back("end");
            // The walk has to stop here, since another call would revert into the list and go on.
            return seen;
        default:
            seen.push_back("?");
            break;
        }
    }
    // Reached only when the stops run out, so a list that never ends gives a result without "end".
    return seen;
}

using list = std::vector<std::string>;

TEST(FormatInterpreter, HeaderListIsFiveRecordsOfBreaksAndLiterals) {
    // Four breaks make five records: the first, third and last are empty.
    EXPECT_EQ(walk(dialog::FMTHDR.data()),
              (list{"/", "' Omnidirectional directivity from beamwidth'", "/", "/",
                    "' Supplement to Corvantis by Halbrecht'", "/", "end"}));
}

TEST(FormatInterpreter, EchoListPlacesTheLiteralBetweenTheFields) {
    EXPECT_EQ(walk(dialog::FMTECH.data()), (list{"' Omnidirectional beamwidth: '", "F8.2",
                                                 "' Pointing (Theta): '", "F7.2", "end"}));
}

TEST(FormatInterpreter, RepeatCountYieldsTheFieldTwentyTimes) {
    const list seen = walk(dialog::FMTANS.data());
    // The loop below indexes up to seen[20], so a wrong size has to end the test here.
    ASSERT_EQ(seen.size(), 21u);
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(seen[i], "A1.0");
    EXPECT_EQ(seen[20], "end");
}

TEST(FormatInterpreter, GroupsRepeatTheirBodyAndFormatEndRevertsToTheLastGroup) {
    static constexpr auto fmt =
        format_list(literal(" a"), group_start(2), literal("b"), fixed(5, 1), group_end(), colon());
    format_state f;
    f.list = fmt.data();
    list seen;
    // Twelve calls cover seven stops up to the format end and the five after it. walk() would
    // return at the first end and never show the reversion.
    for (int i = 0; i < 12; ++i) {
        if (failed(for__interp_fmt(f)))
            break;
        seen.push_back(f.cls == item_class::literal ? std::string(f.literal, f.literal_length)
                       : f.cls == item_class::data  ? "F"
                       : f.cls == item_class::colon ? ":"
                                                    : "end");
    }
    // After the format end the walk resumes at the group, with its repeat count.
    EXPECT_EQ(seen, (list{" a", "b", "F", "b", "F", ":", "end", "b", "F", "b", "F", ":"}));
}

TEST(FormatInterpreter, InvalidCodesAreRejected) {
    // The three lists differ only in their fifth byte. Each expected result is a lone failure, so
    // the bytes before it must yield no stop.
    static constexpr std::uint8_t class_zero[] = {0x36, 0, 0, 0, 0x35, 0, 0, 0, 0x37, 0, 0, 0};
    static constexpr std::uint8_t code_zero[] = {0x36, 0, 0, 0, 0x00, 0, 0, 0, 0x37, 0, 0, 0};
    static constexpr std::uint8_t no_layout[] = {0x36, 0, 0, 0, 0x34, 0, 0, 0, 0x37, 0, 0, 0};
    EXPECT_EQ(walk(class_zero), list{"fail 62"});
    EXPECT_EQ(walk(code_zero), list{"fail 62"});
    EXPECT_EQ(walk(no_layout), list{"fail 8"});
}

TEST(FormatItems, LiteralsArePaddedToFourBytes) {
    // Four bytes precede the text: 30 characters round up to 32, while 28 is already a multiple of
    // four and gains nothing.
    EXPECT_EQ(literal("123456789012345678901234567890").size(), 4u + 32u);
    EXPECT_EQ(literal("1234567890123456789012345678").size(), 4u + 28u);
    constexpr auto l = literal("abc");
    // The length counts the text without padding: "abc" fills bytes 4 to 6.
    EXPECT_EQ(l[2], 3);
    EXPECT_EQ(l[7], 0); // the padding byte
}

} // namespace
} // namespace omnidir
