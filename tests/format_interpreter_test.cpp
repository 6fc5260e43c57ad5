// The format interpreter walked with a recording sink, over the dialog's lists and a few that
// exercise groups, reversion and the invalid codes; every walk on both paths, the interpreter
// over the list's bytes and the plan made from them. Then the plans themselves: the dialog's,
// made at compile time, and the lists that have none.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog/format_lists.h"
#include "io/format_interpreter.h"
#include "io/format_items.h"
#include "io/format_plan.h"
#include "tests/support/format_paths.h"

namespace omnidir {
namespace {

using fake::format_path;
using list = std::vector<std::string>;

// Where a walk stands after one step, as the sink records it; "end" at the format end.
std::string stop_seen(item_class cls, const char* literal, std::size_t length, std::uint8_t code,
                      std::int32_t w, std::int32_t d) {
    switch (cls) {
    case item_class::literal:
        return std::string("'").append(literal, length).append("'");
    case item_class::record_break:
        return "/";
    case item_class::suppress_advance:
        return "$";
    case item_class::data:
        return std::string(code == item_code::fixed ? "F" : "A")
            .append(std::to_string(w))
            .append(".")
            .append(std::to_string(d));
    case item_class::colon:
        return ":";
    case item_class::format_end:
        return "end";
    default:
        return "?";
    }
}

item_class class_of(plan_op op) {
    switch (op) {
    case plan_op::literal:
        return item_class::literal;
    case plan_op::record_break:
        return item_class::record_break;
    case plan_op::suppress_advance:
        return item_class::suppress_advance;
    case plan_op::colon:
        return item_class::colon;
    case plan_op::format_end:
        return item_class::format_end;
    case plan_op::data:
        return item_class::data;
    default:
        return item_class::invalid;
    }
}

// A walk on one path over the `size` bytes of a list. On the interpreter's path with
// `repeats`, the repeat count is taken as a statement takes it; without, every step interprets
// the next item. The plan's walk always takes it (no list below repeats a stop it steps over).
class walker {
  public:
    walker(format_path path, const std::uint8_t* bytes, std::size_t size) : path_(path) {
        f_.list = bytes;
        if (path == format_path::plan) {
            planned_ = fake::make_plan(bytes, size, plan_);
            f_.plan = &plan_.plan;
        }
    }

    // One step: what it stopped at, or "fail N" with the message number of its failure.
    std::string step(bool repeats) {
        if (path_ == format_path::interpreter) {
            if (repeats && f_.repeat >= 2) {
                --f_.repeat;
            } else if (status s = for__interp_fmt(f_); failed(s)) {
                return "fail " + std::to_string(message_number(s));
            }
            return stop_seen(f_.cls, f_.literal, f_.literal_length, f_.code, f_.w, f_.d);
        }
        if (!planned_)
            return "no plan";
        const plan_step* s = nullptr;
        if (status st = next_planned_step(f_, s); failed(st))
            return "fail " + std::to_string(message_number(st));
        return stop_seen(class_of(s->op), reinterpret_cast<const char*>(f_.list + s->text),
                         s->length, s->code, s->w, s->d);
    }

  private:
    format_path path_;
    format_state f_;
    fake::run_time_plan plan_;
    bool planned_ = false;
};

class FormatWalk : public ::testing::TestWithParam<format_path> {
  protected:
    // Walks a list until its format end (or a failure), recording what each stop was.
    template <std::size_t N>
    list walk(const std::array<std::uint8_t, N>& bytes, int stops = 64) {
        return walk(bytes.data(), N, stops);
    }
    template <std::size_t N>
    list walk(const std::uint8_t (&bytes)[N], int stops = 64) {
        return walk(bytes, N, stops);
    }
    list walk(const std::uint8_t* bytes, std::size_t size, int stops) {
        walker w(GetParam(), bytes, size);
        list seen;
        for (int i = 0; i < stops; ++i) {
            seen.push_back(w.step(true));
            if (seen.back() == "end" || seen.back().starts_with("fail") || seen.back() == "no plan")
                break;
        }
        return seen;
    }
};

TEST_P(FormatWalk, HeaderListIsFiveRecordsOfBreaksAndLiterals) {
    EXPECT_EQ(walk(dialog::FMTHDR),
              (list{"/", "' Omnidirectional directivity from beamwidth'", "/", "/",
                    "' Supplement to Corvantis by Halbrecht'", "/", "end"}));
}

TEST_P(FormatWalk, EchoListPlacesTheLiteralBetweenTheFields) {
    EXPECT_EQ(walk(dialog::FMTECH), (list{"' Omnidirectional beamwidth: '", "F8.2",
                                          "' Pointing (Theta): '", "F7.2", "end"}));
}

TEST_P(FormatWalk, RepeatCountYieldsTheFieldTwentyTimes) {
    const list seen = walk(dialog::FMTANS);
    ASSERT_EQ(seen.size(), 21u);
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(seen[i], "A1.0");
    EXPECT_EQ(seen[20], "end");
}

TEST_P(FormatWalk, GroupsRepeatTheirBodyAndFormatEndRevertsToTheLastGroup) {
    static constexpr auto fmt =
        format_list(literal(" a"), group_start(2), literal("b"), fixed(5, 1), group_end(), colon());
    walker w(GetParam(), fmt.data(), fmt.size());
    list seen;
    for (int i = 0; i < 12; ++i) {
        const std::string s = w.step(false);
        if (s.starts_with("fail"))
            break;
        seen.push_back(s == "' a'" ? " a" : s == "'b'" ? "b" : s == "F5.1" ? "F" : s);
    }
    // After the format end the walk resumes at the group, with its repeat count.
    EXPECT_EQ(seen, (list{" a", "b", "F", "b", "F", ":", "end", "b", "F", "b", "F", ":"}));
}

TEST_P(FormatWalk, NestedGroupsRepeatInnerBodiesWithinOuterOnes) {
    static constexpr auto fmt = format_list(group_start(2), literal("x"), group_start(3),
                                            literal("y"), group_end(), group_end(), literal("z"));
    EXPECT_EQ(walk(fmt),
              (list{"'x'", "'y'", "'y'", "'y'", "'x'", "'y'", "'y'", "'y'", "'z'", "end"}));
}

TEST_P(FormatWalk, InvalidCodesAreRejected) {
    static constexpr std::uint8_t class_zero[] = {0x36, 0, 0, 0, 0x35, 0, 0, 0, 0x37, 0, 0, 0};
    static constexpr std::uint8_t code_zero[] = {0x36, 0, 0, 0, 0x00, 0, 0, 0, 0x37, 0, 0, 0};
    static constexpr std::uint8_t no_layout[] = {0x36, 0, 0, 0, 0x34, 0, 0, 0, 0x37, 0, 0, 0};
    EXPECT_EQ(walk(class_zero), list{"fail 62"});
    EXPECT_EQ(walk(code_zero), list{"fail 62"});
    EXPECT_EQ(walk(no_layout), list{"fail 8"});
}

TEST_P(FormatWalk, ItemsBeforeAnInvalidOneAreWalkedFirst) {
    static constexpr std::uint8_t fmt[] = {0x36, 0, 0, 0, 0x47, 0, 1, 0,
                                           0x35, 0, 0, 0, 0x37, 0, 0, 0};
    EXPECT_EQ(walk(fmt), (list{"/", "fail 62"}));
}

TEST_P(FormatWalk, OperandsComputedAtRunTimeAreASyntaxError) {
    auto fmt = format_list(literal("a"), fixed(5, 1));
    fmt[12 + 1] = 0x01; // the fixed field's flag byte
    EXPECT_EQ(walk(fmt), (list{"'a'", "fail 62"}));
}

TEST_P(FormatWalk, GroupsNestedPastTheLimitAreASyntaxError) {
    static constexpr auto fmt =
        format_list(group_start(1), group_start(1), group_start(1), group_start(1), group_start(1),
                    group_start(1), group_start(1), group_start(1), group_start(1), literal("deep"),
                    group_end(), group_end(), group_end(), group_end(), group_end(), group_end(),
                    group_end(), group_end(), group_end());
    EXPECT_EQ(walk(fmt), list{"fail 62"});
}

TEST_P(FormatWalk, GroupEndWithoutItsStartIsASyntaxError) {
    static constexpr auto fmt = format_list(literal("a"), group_end());
    EXPECT_EQ(walk(fmt), (list{"'a'", "fail 62"}));
}

std::string path_param_name(const ::testing::TestParamInfo<format_path>& p) {
    return fake::path_name(p.param);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, FormatWalk,
                         ::testing::Values(format_path::interpreter, format_path::plan),
                         path_param_name);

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

// The plans made with the dialog's lists at compile time are the ones made from the same bytes
// at run time, step for step.
template <const auto& List>
void expect_compile_time_plan() {
    const format_plan& p = plan_of<List>;
    fake::run_time_plan r;
    ASSERT_TRUE(fake::make_plan(List.data(), List.size(), r));
    EXPECT_EQ(p.list, List.data());
    ASSERT_EQ(p.count, r.steps.size());
    for (std::size_t i = 0; i < p.count; ++i) {
        const plan_step& a = p.steps[i];
        const plan_step& b = r.steps[i];
        EXPECT_TRUE(a.op == b.op && a.code == b.code && a.two_decimals == b.two_decimals &&
                    a.flag == b.flag && a.repeat == b.repeat && a.w == b.w && a.d == b.d &&
                    a.e == b.e && a.length == b.length && a.text == b.text && a.count == b.count &&
                    a.failure == b.failure)
            << "step " << i;
    }
}

TEST(FormatPlan, DialogListsArePlannedAtCompileTimeAsAtRunTime) {
    expect_compile_time_plan<dialog::FMTOPN>();
    expect_compile_time_plan<dialog::FMTFIL>();
    expect_compile_time_plan<dialog::FMTHDR>();
    expect_compile_time_plan<dialog::FMTASK>();
    expect_compile_time_plan<dialog::FMTECH>();
    expect_compile_time_plan<dialog::FMTRES>();
}

TEST(FormatPlan, DialogFieldsTakeTheFastField) {
    const format_plan& ech = plan_of<dialog::FMTECH>;
    ASSERT_EQ(ech.count, 5u);
    EXPECT_TRUE(ech.steps[1].op == plan_op::data && ech.steps[1].two_decimals);
    EXPECT_TRUE(ech.steps[3].op == plan_op::data && ech.steps[3].two_decimals);
    static constexpr auto other = format_list(fixed(9, 2), fixed(8, 3), character(8));
    fake::run_time_plan r;
    ASSERT_TRUE(fake::make_plan(other.data(), other.size(), r));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(r.steps[i].two_decimals) << "step " << i;
}

TEST(FormatPlan, ListsWithoutAWholeWalkHaveNone) {
    // No format start; no format end in the bytes; a literal running past them; more steps
    // than the room given.
    static constexpr std::uint8_t no_start[] = {0x1C, 0, 1, 0, 'a', 0, 0, 0, 0x37, 0, 0, 0};
    static constexpr std::uint8_t no_end[] = {0x36, 0, 0, 0, 0x47, 0, 1, 0};
    static constexpr std::uint8_t long_text[] = {0x36, 0, 0, 0, 0x1C, 0, 9, 0, 'a', 'b'};
    EXPECT_FALSE(plan_into(no_start, sizeof no_start, nullptr, 0).complete);
    EXPECT_FALSE(plan_into(no_end, sizeof no_end, nullptr, 0).complete);
    EXPECT_FALSE(plan_into(long_text, sizeof long_text, nullptr, 0).complete);
    std::array<plan_step, 2> room{};
    EXPECT_FALSE(
        plan_into(dialog::FMTECH.data(), dialog::FMTECH.size(), room.data(), room.size()).complete);
    // Bytes after the format end, or after an item that fails, are never walked.
    static constexpr std::uint8_t tail[] = {0x36, 0, 0, 0, 0x37, 0, 0, 0, 0xEE};
    static constexpr std::uint8_t failing[] = {0x36, 0, 0, 0, 0x35, 0, 0, 0};
    EXPECT_EQ(plan_into(tail, sizeof tail, nullptr, 0).steps, 1u);
    EXPECT_TRUE(plan_into(tail, sizeof tail, nullptr, 0).complete);
    EXPECT_TRUE(plan_into(failing, sizeof failing, nullptr, 0).complete);
}

} // namespace
} // namespace omnidir
