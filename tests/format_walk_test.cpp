// The format walk with a recording direction, over the dialog's lists and a few that exercise
// groups, reversion and the invalid codes; every walk on both plans, the one made from the list's
// bytes when a statement begins and the one made when the program is built, walked where the
// compiler knows its steps. Then the plans themselves: the dialog's, made at compile time, and
// the lists that have none.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog/format_lists.h"
#include "io/format_items.h"
#include "io/format_plan.h"
#include "io/format_walk.h"
#include "tests/support/format_paths.h"

namespace omnidir {
namespace {

using list = std::vector<std::string>;

enum class made : std::uint8_t { from_bytes, when_built };

// What the walk asks of its direction, written down: a literal's text in quotes, "/" for a
// record break or a reversion, "$", a field as its code, width and decimals, "end" at the list's
// end, "more" when the walk returns for the next call, "fail N" with the message number.
struct recorder {
    list& seen;

    status literal(const char* text, std::size_t length) {
        seen.push_back(std::string("'").append(text, length).append("'"));
        return status::ok;
    }
    status next_record() {
        seen.emplace_back("/");
        return status::ok;
    }
    void suppress_advance() { seen.emplace_back("$"); }
    bool quick_field(const plan_step& /*s*/, descriptor_cursor& /*dc*/, status& /*st*/) {
        return false;
    }
    status field(const list_item& /*item*/, const format_state& f) {
        seen.push_back(std::string(f.code == item_code::fixed ? "F" : "A")
                           .append(std::to_string(f.w))
                           .append(".")
                           .append(std::to_string(f.d)));
        return status::ok;
    }
    status end(control_block& /*cb*/) {
        seen.emplace_back("end");
        return status::ok;
    }
    status fail(status s) {
        seen.push_back("fail " + std::to_string(message_number(s)));
        return s;
    }
    status resume(control_block& cb, descriptor_cursor dc);
};

format_state g_state;

status recorder::resume(control_block& cb, descriptor_cursor dc) {
    format_walk<recorder> walk(cb, *this, g_state, dc);
    return walk.run();
}

// A call's descriptor: `items` reals by value, then the list's end or the more-calls pair.
struct call_items {
    std::vector<std::uint8_t> pairs;
    std::vector<arg_slot> args;
    call_items(int items, bool last) {
        for (int i = 0; i < items; ++i) {
            pairs.insert(pairs.end(), {data_type::real4, transfer_mode::by_value});
            args.push_back(value_slot(static_cast<float>(i)));
        }
        pairs.insert(pairs.end(), {last ? data_type::end_of_list : data_type::more_calls, 0});
        args.push_back(0);
    }
};

// Walks the list's plan, made as `how` says, with calls of the given numbers of items (the last
// call ends the list), recording each call's doings and, after a call that returns for the next,
// "more".
template <const auto& List>
list walk(made how, std::vector<int> calls) {
    list seen;
    recorder rec{seen};
    control_block cb;
    std::vector<plan_step> room;
    format_plan plan = plan_of<List>;
    if (how == made::from_bytes && failed(plan_list(List.data(), room, plan)))
        return {"no plan"};
    g_state = format_state{};
    g_state.begin(plan);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const call_items c(calls[i], i + 1 == calls.size());
        const descriptor_cursor dc{c.pairs.data(), c.args.data()};
        status s = status::ok;
        if (i == 0 && how == made::when_built) {
            format_walk<recorder> w(cb, rec, g_state, dc);
            w.start();
            s = walk_planned<plan_of<List>>(w);
        } else {
            s = rec.resume(cb, dc);
        }
        if (failed(s) || (!seen.empty() && seen.back() == "end"))
            break;
        seen.emplace_back("more");
    }
    return seen;
}

class FormatWalk : public ::testing::TestWithParam<made> {
  protected:
    template <const auto& List>
    list walk(std::vector<int> calls = {0}) {
        return omnidir::walk<List>(GetParam(), std::move(calls));
    }
};

TEST_P(FormatWalk, HeaderListIsFiveRecordsOfBreaksAndLiterals) {
    EXPECT_EQ(walk<dialog::FMTHDR>(),
              (list{"/", "' Omnidirectional directivity from beamwidth'", "/", "/",
                    "' Supplement to Corvantis by Halbrecht'", "/", "end"}));
}

TEST_P(FormatWalk, EchoListPlacesTheLiteralBetweenTheFieldsDuringTheFirstCall) {
    EXPECT_EQ(walk<dialog::FMTECH>({1, 1}), (list{"' Omnidirectional beamwidth: '", "F8.2",
                                                  "' Pointing (Theta): '", "more", "F7.2", "end"}));
}

TEST_P(FormatWalk, ListEndingBeforeAFieldStopsTheFormatThere) {
    EXPECT_EQ(walk<dialog::FMTECH>({1}),
              (list{"' Omnidirectional beamwidth: '", "F8.2", "' Pointing (Theta): '", "end"}));
}

TEST_P(FormatWalk, RepeatCountYieldsTheFieldTwentyTimesOverTheCalls) {
    const list seen = walk<dialog::FMTANS>({0, 7, 13, 0});
    list expected{"more"};
    for (int i = 0; i < 7; ++i)
        expected.emplace_back("A1.0");
    expected.emplace_back("more");
    for (int i = 0; i < 13; ++i)
        expected.emplace_back("A1.0");
    expected.emplace_back("more");
    expected.emplace_back("end");
    EXPECT_EQ(seen, expected);
}

constexpr auto k_group_and_colon =
    format_list(literal(" a"), group_start(2), literal("b"), fixed(5, 1), group_end(), colon());

TEST_P(FormatWalk, GroupsRepeatTheirBodyAndFormatEndRevertsToTheLastGroup) {
    // After the format end the walk resumes at the group, with its repeat count; the colon goes
    // on while items remain.
    EXPECT_EQ(walk<k_group_and_colon>({5}),
              (list{"' a'", "'b'", "F5.1", "'b'", "F5.1", "/", "'b'", "F5.1", "'b'", "F5.1", "/",
                    "'b'", "F5.1", "'b'", "end"}));
    EXPECT_EQ(walk<k_group_and_colon>({2}), (list{"' a'", "'b'", "F5.1", "'b'", "F5.1", "end"}));
}

constexpr auto k_nested = format_list(group_start(2), literal("x"), group_start(3), literal("y"),
                                      group_end(), group_end(), literal("z"));

TEST_P(FormatWalk, NestedGroupsRepeatInnerBodiesWithinOuterOnes) {
    EXPECT_EQ(walk<k_nested>(),
              (list{"'x'", "'y'", "'y'", "'y'", "'x'", "'y'", "'y'", "'y'", "'z'", "end"}));
}

constexpr auto k_text_only = format_list(literal(" only text"), record_break());

TEST_P(FormatWalk, FormatWithoutAFieldAndItemsLeftIsAnInfiniteLoop) {
    EXPECT_EQ(walk<k_text_only>({1}), (list{"' only text'", "/", "fail 60"}));
}

constexpr std::array<std::uint8_t, 12> k_class_zero = {0x36, 0, 0, 0, 0x35, 0, 0, 0, 0x37, 0, 0, 0};
constexpr std::array<std::uint8_t, 12> k_code_zero = {0x36, 0, 0, 0, 0x00, 0, 0, 0, 0x37, 0, 0, 0};
constexpr std::array<std::uint8_t, 12> k_no_layout = {0x36, 0, 0, 0, 0x34, 0, 0, 0, 0x37, 0, 0, 0};
constexpr std::array<std::uint8_t, 16> k_break_then_invalid = {0x36, 0, 0, 0, 0x47, 0, 1, 0,
                                                               0x35, 0, 0, 0, 0x37, 0, 0, 0};

TEST_P(FormatWalk, InvalidCodesAreRejected) {
    EXPECT_EQ(walk<k_class_zero>(), list{"fail 62"});
    EXPECT_EQ(walk<k_code_zero>(), list{"fail 62"});
    EXPECT_EQ(walk<k_no_layout>(), list{"fail 8"});
}

TEST_P(FormatWalk, ItemsBeforeAnInvalidOneAreWalkedFirst) {
    EXPECT_EQ(walk<k_break_then_invalid>(), (list{"/", "fail 62"}));
}

constexpr auto k_run_time_operands = [] {
    auto fmt = format_list(literal("a"), fixed(5, 1));
    fmt[12 + 1] = 0x01; // the fixed field's flag byte
    return fmt;
}();

TEST_P(FormatWalk, OperandsComputedAtRunTimeAreASyntaxError) {
    EXPECT_EQ(walk<k_run_time_operands>({1}), (list{"'a'", "fail 62"}));
}

constexpr auto k_too_deep = format_list(
    group_start(1), group_start(1), group_start(1), group_start(1), group_start(1), group_start(1),
    group_start(1), group_start(1), group_start(1), literal("deep"), group_end(), group_end(),
    group_end(), group_end(), group_end(), group_end(), group_end(), group_end(), group_end());

TEST_P(FormatWalk, GroupsNestedPastTheLimitAreASyntaxError) {
    EXPECT_EQ(walk<k_too_deep>(), list{"fail 62"});
}

constexpr auto k_stray_group_end = format_list(literal("a"), group_end());

TEST_P(FormatWalk, GroupEndWithoutItsStartIsASyntaxError) {
    EXPECT_EQ(walk<k_stray_group_end>(), (list{"'a'", "fail 62"}));
}

constexpr auto k_modes_and_restart =
    format_list(short_item(0x3B), short_item(item_code::scale_factor, 2), short_item(0x41, 3),
                literal("p"), short_item(item_code::format_start), fixed(6, 2), short_item(0x3A));

TEST_P(FormatWalk, ModesAndPositioningPassAndAFormatStartInsideRestartsTheMark) {
    // The format start inside the list clears the data-item mark: the field after it sets it
    // again, so the format end with an item left reverts rather than looping.
    EXPECT_EQ(walk<k_modes_and_restart>({2}), (list{"'p'", "F6.2", "/", "'p'", "F6.2", "end"}));
}

std::string made_name(const ::testing::TestParamInfo<made>& p) {
    return p.param == made::from_bytes ? "FromBytes" : "WhenBuilt";
}

INSTANTIATE_TEST_SUITE_P(BothPlans, FormatWalk,
                         ::testing::Values(made::from_bytes, made::when_built), made_name);

TEST(FormatItems, LiteralsArePaddedToFourBytes) {
    EXPECT_EQ(literal("123456789012345678901234567890").size(), 4u + 32u);
    EXPECT_EQ(literal("1234567890123456789012345678").size(), 4u + 28u);
    constexpr auto l = literal("abc");
    EXPECT_EQ(l[2], 3);
    EXPECT_EQ(l[7], 0); // the padding byte
}

// The plans made with the dialog's lists at compile time are the ones made from the same bytes
// at run time, step for step.
template <const auto& List>
void expect_compile_time_plan() {
    const format_plan& p = plan_of<List>;
    std::vector<plan_step> room;
    format_plan r;
    ASSERT_EQ(plan_list(List.data(), room, r), status::ok);
    EXPECT_EQ(p.list, List.data());
    ASSERT_EQ(p.count, r.count);
    for (std::size_t i = 0; i < p.count; ++i) {
        const plan_step& a = p.steps[i];
        const plan_step& b = r.steps[i];
        EXPECT_TRUE(a.cls == b.cls && a.code == b.code && a.flag == b.flag &&
                    a.repeat == b.repeat && a.w == b.w && a.d == b.d && a.e == b.e &&
                    a.length == b.length && a.text == b.text && a.count == b.count &&
                    a.failure == b.failure)
            << "step " << i;
    }
}

TEST(FormatPlan, DialogListsArePlannedAtCompileTimeAsAtRunTime) {
    expect_compile_time_plan<dialog::FMTOPN>();
    expect_compile_time_plan<dialog::FMTFIL>();
    expect_compile_time_plan<dialog::FMTNAM>();
    expect_compile_time_plan<dialog::FMTHDR>();
    expect_compile_time_plan<dialog::FMTASK>();
    expect_compile_time_plan<dialog::FMTECH>();
    expect_compile_time_plan<dialog::FMTRES>();
    expect_compile_time_plan<dialog::FMTANS>();
}

TEST(FormatPlan, StepsCarryTheirOperands) {
    const format_plan& ech = plan_of<dialog::FMTECH>;
    ASSERT_EQ(ech.count, 5u);
    EXPECT_TRUE(ech.steps[0].cls == item_class::literal && ech.steps[0].length == 28 &&
                ech.steps[0].text == 8);
    EXPECT_TRUE(ech.steps[1].cls == item_class::data && ech.steps[1].code == item_code::fixed &&
                ech.steps[1].w == 8 && ech.steps[1].d == 2 && ech.steps[1].repeat == 1);
    EXPECT_TRUE(ech.steps[4].cls == item_class::format_end);
    const format_plan& modes = plan_of<k_modes_and_restart>;
    EXPECT_TRUE(modes.steps[0].cls == item_class::sign_mode && modes.steps[0].flag);
    EXPECT_TRUE(modes.steps[1].cls == item_class::scale_factor && modes.steps[1].count == 2 &&
                modes.steps[1].repeat == 0);
    EXPECT_TRUE(modes.steps[2].cls == item_class::position && modes.steps[2].repeat == 0);
    const format_plan& group = plan_of<k_group_and_colon>;
    EXPECT_TRUE(group.steps[1].cls == item_class::group_start && group.steps[1].count == 2 &&
                group.steps[1].repeat == 0);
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
    // A list given as bytes without a format start is a syntax error.
    std::vector<plan_step> made_room;
    format_plan plan;
    EXPECT_EQ(plan_list(no_start, made_room, plan), status::format_syntax);
}

} // namespace
} // namespace omnidir
