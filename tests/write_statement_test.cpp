// The output statement protocol: begin and transfer calls over format item lists, on a unit
// connected to a file of the fake system, compared byte for byte; every case on each entry, the
// list given as its bytes and the plan made from them before, and on the statements of the
// dialog's lists' plans made when the program is built.
#include <bit>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog/format_lists.h"
#include "io/output/write_statement.h"
#include "platform/os.h"
#include "runtime/exception_info.h"
#include "runtime/open_close.h"
#include "runtime/startup.h"
#include "runtime/unit_table.h"
#include "tests/support/failing_allocator.h"
#include "tests/support/fake_system.h"
#include "tests/support/format_paths.h"

namespace omnidir {
namespace {

constexpr std::int32_t k_unit = 21;
// Both descriptors carry no data item and differ in what follows: with k_no_items the list ends at
// this call, while k_more_calls leaves the statement open for a later transfer call. Neither has
// an item to take from an argument slot, so the tests pass nullptr for the arguments.
constexpr const std::uint8_t* k_no_items = dialog::k_no_items_end.data();
constexpr const std::uint8_t* k_more_calls = dialog::k_no_items_more.data();

using fake::format_path;

// Opens a fresh fake file on k_unit for each case. The test parameter chooses the entry through
// which begin() starts the statement, so one body and one expected text serve all the format
// paths. Later calls of the same statement go straight to for_write_seq_fmt_xmit with the same
// control block.
class WriteStatement : public ::testing::TestWithParam<format_path> {
  protected:
    // A failed ASSERT here makes gtest skip the test body, so no case writes to a unit that did
    // not open.
    void SetUp() override {
        setenv("FOR_DISABLE_DIAGNOSTIC_DISPLAY", "1", 1);
        // The name takes two slots, its length and then its address, so these values must stay in
        // step with the order of the keywords in k_open_keywords.
        const arg_slot values[] = {path_.size(), address_slot(path_.data()), 4};
        const std::uint8_t* keywords = dialog::k_open_keywords.data();
        ASSERT_EQ(for_open(cb_, k_unit, k_dialog_flags, keywords, values), status::ok);
    }
    // The environment belongs to the whole process, so the variable is removed again before other
    // tests run.
    void TearDown() override { unsetenv("FOR_DISABLE_DIAGNOSTIC_DISPLAY"); }
    const std::string& contents() { return sys_.contents(path_); }
    // N is deduced from the array, so the length handed on with the bytes always matches the list.
    // Most callers ignore the returned status and judge by the file's contents or by the exception
    // that ends the run.
    template <std::size_t N>
    status begin(const std::uint8_t* desc, const arg_slot* args,
                 const std::array<std::uint8_t, N>& fmt) {
        return fake::begin_write_on(GetParam(), cb_, k_unit, k_dialog_flags, desc, args, fmt.data(),
                                    N, plan_);
    }

    // The fake system is declared first, so it is constructed before the control block and
    // destroyed after it. The plan is a member too, and so still exists while later transfer calls
    // continue a statement that begin() started.
    fake::system sys_;
    control_block cb_;
    std::string path_ = "write.txt";
    fake::run_time_plan plan_;
};

// The five records are an empty one, the title, an empty one, the supplement line and an empty
// one, each closed by CR LF. With no data item, the one call both begins and ends the statement.
TEST_P(WriteStatement, HeaderIsFiveRecords) {
    begin(k_no_items, nullptr, dialog::FMTHDR);
    EXPECT_EQ(contents(), "\r\n Omnidirectional directivity from beamwidth\r\n\r\n"
                          " Supplement to Corvantis by Halbrecht\r\n\r\n");
}

// After a value is placed, the format runs on through literals until it meets a field that needs
// another item. The second caption is therefore in the buffer before 90.0 is supplied. A non-null
// cb_.unit marks the statement as still open, and the last call sets it back to null.
TEST_P(WriteStatement, LiteralBetweenTwoFieldsIsPlacedDuringTheFirstCall) {
    const arg_slot first[] = {value_slot(30.0f)};
    const arg_slot second[] = {value_slot(90.0f)};
    begin(dialog::k_real_value_more.data(), first, dialog::FMTECH);
    ASSERT_NE(cb_.unit, nullptr);
    const unit_block& u = *cb_.unit;
    // The text is copied out before the next transfer call, which completes the record and clears
    // cb_.unit.
    const std::string so_far(u.buffer.data() + u.record_start, u.high_water - u.record_start);
    EXPECT_EQ(so_far, " Omnidirectional beamwidth:    30.00 Pointing (Theta): ");
    for_write_seq_fmt_xmit(cb_, dialog::k_real_value_end.data(), second);
    EXPECT_EQ(cb_.unit, nullptr);
    EXPECT_EQ(contents(), " Omnidirectional beamwidth:    30.00 Pointing (Theta):   90.00\r\n");
}

// The second caption is still written, since only the field after it needs an item. The record
// keeps the caption's trailing blank, with nothing in place of the missing value.
TEST_P(WriteStatement, ListEndingBeforeADataItemStopsTheFormatThere) {
    const arg_slot first[] = {value_slot(12.5f)};
    begin(dialog::k_real_value_end.data(), first, dialog::FMTECH);
    EXPECT_EQ(contents(), " Omnidirectional beamwidth:    12.50 Pointing (Theta): \r\n");
}

// The first two calls bring no value and must not use up the field: 5.64, arriving with the third
// call, still lands in it, and only one record is written.
TEST_P(WriteStatement, MoreCallsPairWithNoItemLeavesTheFormatWhereItIs) {
    const arg_slot value[] = {value_slot(5.64f)};
    begin(k_more_calls, nullptr, dialog::FMTRES);
    for_write_seq_fmt_xmit(cb_, k_more_calls, nullptr);
    for_write_seq_fmt_xmit(cb_, dialog::k_real_value_end.data(), value);
    EXPECT_EQ(contents(), " Omni pattern directivity:       5.64\r\n");
}

// The value 1.0 fills the only field, and 2.0 then finds the format at its end. Reversion closes
// the first record and starts the list again from the literal, so " v=" appears in both records.
TEST_P(WriteStatement, FormatEndWithItemsLeftRevertsAndWritesARecord) {
    static constexpr auto fmt = format_list(literal(" v="), fixed(6, 1));
    const arg_slot a[] = {value_slot(1.0f)};
    const arg_slot b[] = {value_slot(2.0f)};
    begin(dialog::k_real_value_more.data(), a, fmt);
    for_write_seq_fmt_xmit(cb_, dialog::k_real_value_end.data(), b);
    EXPECT_EQ(contents(), " v=   1.0\r\n v=   2.0\r\n");
}

// 12345.00 needs eight characters and the field has seven, so the field is filled with seven
// asterisks. The statement carries on and writes its record; a run_ended exception here would fail
// the test.
TEST_P(WriteStatement, AsteriskFieldIsWrittenSilently) {
    const arg_slot a[] = {value_slot(30.0f)};
    const arg_slot b[] = {value_slot(12345.0f)};
    begin(dialog::k_real_value_more.data(), a, dialog::FMTECH);
    for_write_seq_fmt_xmit(cb_, dialog::k_real_value_end.data(), b);
    EXPECT_EQ(contents(), " Omnidirectional beamwidth:    30.00 Pointing (Theta): *******\r\n");
}

// Going back to the start of this list could never use up the waiting item, so the statement must
// end the run instead of reverting. The fake system turns that end into a run_ended exception
// carrying the status.
TEST_P(WriteStatement, FormatWithoutDataItemsAndItemsLeftIsAnInfiniteLoop) {
    static constexpr auto fmt = format_list(literal(" only text"));
    const arg_slot a[] = {value_slot(1.0f)};
    try {
        begin(dialog::k_real_value_end.data(), a, fmt);
        FAIL() << "the statement did not end the run";
    } catch (const fake::run_ended& e) {
        EXPECT_EQ(e.status, code_of(status::infinite_format_loop));
    }
}

TEST_P(WriteStatement, FixedFieldGivenAnItemThatIsNotARealIsAMismatch) {
    const char text[] = "abc";
    // A text item takes two slots, its length and its address, where a real by value takes one.
    const arg_slot a[] = {3, address_slot(text)};
    try {
        begin(dialog::k_text_end.data(), a, dialog::FMTRES);
        FAIL() << "the statement did not end the run";
    } catch (const fake::run_ended& e) {
        EXPECT_EQ(e.status, code_of(status::format_type_mismatch));
    }
    // The literal before the field was in the record, which a failed statement does not write.
    EXPECT_EQ(contents(), "");
}

// The first of the two breaks closes " a" and the second writes an empty record. The end of the
// statement then closes " b", which makes three records.
TEST_P(WriteStatement, RecordBreakWithACountWritesThatManyRecords) {
    static constexpr auto fmt = format_list(literal(" a"), record_break(2), literal(" b"));
    begin(k_no_items, nullptr, fmt);
    EXPECT_EQ(contents(), " a\r\n\r\n b\r\n");
}

// Without the colon, " tail" would be written as well, because literals after the last value are
// placed until a field finds the list ended.
TEST_P(WriteStatement, ColonEndsTheFormatWhereTheListEnds) {
    static constexpr auto fmt = format_list(literal(" x="), fixed(5, 1), colon(), literal(" tail"));
    const arg_slot a[] = {value_slot(1.5f)};
    begin(dialog::k_real_value_end.data(), a, fmt);
    EXPECT_EQ(contents(), " x=  1.5\r\n");
}

// The first call fills the last field but announces more calls, so whether to finish or revert
// cannot be settled yet. A following call without items finishes with one record; a following call
// with -3.17 reverts and writes a second.
TEST_P(WriteStatement, FormatEndHeldOverACallEndsOrRevertsByTheNextCall) {
    const arg_slot a[] = {value_slot(5.64f)};
    const arg_slot b[] = {value_slot(-3.17f)};
    begin(dialog::k_real_value_more.data(), a, dialog::FMTRES);
    for_write_seq_fmt_xmit(cb_, k_no_items, nullptr);
    EXPECT_EQ(contents(), " Omni pattern directivity:       5.64\r\n");
    begin(dialog::k_real_value_more.data(), a, dialog::FMTRES);
    for_write_seq_fmt_xmit(cb_, dialog::k_real_value_end.data(), b);
    // The file keeps the record of the first statement, so three records are expected, two of them
    // from the second statement.
    EXPECT_EQ(contents(), " Omni pattern directivity:       5.64\r\n"
                          " Omni pattern directivity:       5.64\r\n"
                          " Omni pattern directivity:      -3.17\r\n");
}

// The values 1.0 and 2.0 use the two repeats on one record. The value 3.0 reverts to the group,
// which starts a new record with its repeat count renewed, so a second " v" is placed before the
// next field finds no item.
TEST_P(WriteStatement, GroupRepeatsAndReversionReturnsToIt) {
    static constexpr auto fmt =
        format_list(group_start(2), literal(" v"), fixed(6, 2), group_end());
    const arg_slot a[] = {value_slot(1.0f)};
    const arg_slot b[] = {value_slot(2.0f)};
    const arg_slot c[] = {value_slot(3.0f)};
    begin(dialog::k_real_value_more.data(), a, fmt);
    for_write_seq_fmt_xmit(cb_, dialog::k_real_value_more.data(), b);
    for_write_seq_fmt_xmit(cb_, dialog::k_real_value_end.data(), c);
    // The literal before the data item that finds the list ended is written with the record.
    EXPECT_EQ(contents(), " v  1.00 v  2.00\r\n v  3.00 v\r\n");
}

// The item before the first field brings in the plus sign and the one before the second takes it
// away. Both fields stay seven wide: "  +5.64", then "   5.64".
TEST_P(WriteStatement, PlusSignModeTakesTheDialogsFieldOffItsFastPath) {
    static constexpr auto fmt =
        format_list(short_item(0x3B), fixed(7, 2), short_item(0x3A), fixed(7, 2));
    const arg_slot a[] = {value_slot(5.64f)};
    const arg_slot b[] = {value_slot(5.64f)};
    begin(dialog::k_real_value_more.data(), a, fmt);
    for_write_seq_fmt_xmit(cb_, dialog::k_real_value_end.data(), b);
    EXPECT_EQ(contents(), "  +5.64   5.64\r\n");
}

// In five columns "abc" gets two blanks in front; in two columns its leftmost characters are kept,
// giving "ab".
TEST_P(WriteStatement, CharacterFieldIsRightJustifiedOrCut) {
    static constexpr auto fmt = format_list(character(5), character(2));
    const char text[] = "abc";
    const arg_slot a[] = {3, address_slot(text)};
    const arg_slot b[] = {3, address_slot(text)};
    static constexpr auto text_more = item_descriptor(dialog::text_by_length, more_calls_follow);
    begin(text_more.data(), a, fmt);
    for_write_seq_fmt_xmit(cb_, dialog::k_text_end.data(), b);
    EXPECT_EQ(contents(), "  abcab\r\n");
}

TEST_P(WriteStatement, ZeroWidthFieldsTakeTheDefaultWidthTrimmedOfItsBlanks) {
    static constexpr auto fmt = format_list(literal(" v="), fixed(0, 2), literal(" w="),
                                            fixed(0, 1), literal(" c="), character(0));
    const char text[] = "abc";
    // Four slots serve three items, since the text at the end takes a length and an address.
    const arg_slot a[] = {value_slot(5.64f), value_slot(-0.25f), 3, address_slot(text)};
    static constexpr auto items = item_descriptor(dialog::real_by_value, dialog::real_by_value,
                                                  dialog::text_by_length, list_ends);
    begin(items.data(), a, fmt);
    // -0.25 is a tie at one decimal, to the even digit.
    EXPECT_EQ(contents(), " v=5.64 w=-0.2 c=abc\r\n");
}

TEST_P(WriteStatement, RealsByReferenceRenderAsRealsByValue) {
    // The fixed field takes a real by value without decoding its pair; by reference the pair is
    // decoded. Both render alike: the dialog's widths, another, asterisks, NaN, a plus sign.
    static constexpr auto fmt = format_list(fixed(7, 2), fixed(8, 2), fixed(9, 3), fixed(7, 2),
                                            fixed(7, 2), short_item(0x3B), fixed(7, 2),
                                            short_item(item_code::scale_factor, 1), fixed(7, 2));
    // In order, the values give a rounded negative, a tie going to the even digit (0.125 to 0.12),
    // three decimals, an overflow to asterisks, and NaN, which is not set at the right edge of its
    // field. The last two are both 5.64: the first shows the plus sign, and the second, under a
    // scale factor of 1, becomes +56.40 with the plus still in force.
    const float values[] = {-12.345f, 0.125f, 2.675f, 12345.0f, std::bit_cast<float>(0x7FC00000u),
                            5.64f,    5.64f};
    static constexpr auto by_value = item_descriptor(
        dialog::real_by_value, dialog::real_by_value, dialog::real_by_value, dialog::real_by_value,
        dialog::real_by_value, dialog::real_by_value, dialog::real_by_value, list_ends);
    static constexpr auto by_reference = item_descriptor(
        dialog::real_by_reference, dialog::real_by_reference, dialog::real_by_reference,
        dialog::real_by_reference, dialog::real_by_reference, dialog::real_by_reference,
        dialog::real_by_reference, list_ends);
    std::vector<arg_slot> value_args;
    std::vector<arg_slot> reference_args;
    // The loop variable must be a reference: address_slot(&v) then points into the values array,
    // which outlives both statements. With a copy, each stored address would dangle after its
    // iteration.
    for (const float& v : values) {
        value_args.push_back(value_slot(v));
        reference_args.push_back(address_slot(&v));
    }
    begin(by_value.data(), value_args.data(), fmt);
    begin(by_reference.data(), reference_args.data(), fmt);
    const std::string line = " -12.35    0.12    2.675******* NaN     +5.64 +56.40\r\n";
    EXPECT_EQ(contents(), line + line);
}

// A list given as bytes is made into a plan in room the unit keeps: memory gone before the first
// such statement on the unit ends it with its report, and the record it would have written is
// not; the room made once serves the unit's next statements.
TEST(WriteStatementFromBytes, WantOfRoomForThePlanEndsTheStatementWithItsReport) {
    setenv("FOR_DISABLE_DIAGNOSTIC_DISPLAY", "1", 1);
    fake::system sys;
    control_block cb;
    const std::string path = "write.txt";
    const arg_slot values[] = {path.size(), address_slot(path.data()), 4};
    ASSERT_EQ(for_open(cb, k_unit, k_dialog_flags, dialog::k_open_keywords.data(), values),
              status::ok);
    // The reserve that a run out of memory reports from, as the start-up takes it.
    take_start_up_memory();
    release_exception_information();
    // From here no allocation succeeds. Opening the unit and taking the reserve have to come
    // earlier, because both belong to the set-up and not to the failure under test.
    fake::count_allocations(0);
    try {
        for_write_seq_fmt(cb, k_unit, k_dialog_flags, k_no_items, nullptr, dialog::FMTASK.data());
        // ADD_FAILURE, unlike FAIL, does not return from the test, so the allocation counting is
        // still stopped and the environment restored below.
        ADD_FAILURE() << "the statement did not end the run";
    } catch (const fake::run_ended& e) {
        EXPECT_EQ(e.status, code_of(status::insufficient_memory));
    }
    const bool threw = fake::g_allocations.threw;
    fake::stop_counting_allocations();
    EXPECT_FALSE(threw);
    EXPECT_EQ(sys.contents(path), "");
    unsetenv("FOR_DISABLE_DIAGNOSTIC_DISPLAY");
}

TEST(WriteStatementFromBytes, RoomForThePlanIsMadeOnceForTheUnit) {
    setenv("FOR_DISABLE_DIAGNOSTIC_DISPLAY", "1", 1);
    fake::system sys;
    control_block cb;
    const std::string path = "write.txt";
    const arg_slot values[] = {path.size(), address_slot(path.data()), 4};
    ASSERT_EQ(for_open(cb, k_unit, k_dialog_flags, dialog::k_open_keywords.data(), values),
              status::ok);
    // This statement runs while memory is still available, and so makes the room that the next one
    // has to reuse.
    ASSERT_EQ(
        for_write_seq_fmt(cb, k_unit, k_dialog_flags, k_no_items, nullptr, dialog::FMTHDR.data()),
        status::ok);
    // With memory gone the unit's next statements from bytes, of as many steps or fewer, go on,
    // a field of the default width among them.
    fake::count_allocations(0);
    // The closing record break ends the " again2.5" record, and the end of the statement then
    // writes an empty one, which accounts for the last two CR LF pairs.
    static constexpr auto fmt = format_list(literal(" again"), fixed(0, 1), record_break());
    const arg_slot again_value[] = {value_slot(2.5f)};
    const status again = for_write_seq_fmt(
        cb, k_unit, k_dialog_flags, dialog::k_real_value_end.data(), again_value, fmt.data());
    // Results are held in locals and checked only once allocation works again, since a failing
    // gtest check needs memory for its message.
    const bool failed_allocation = fake::g_allocations.failed;
    fake::stop_counting_allocations();
    EXPECT_EQ(again, status::ok);
    EXPECT_FALSE(failed_allocation);
    EXPECT_EQ(sys.contents(path), "\r\n Omnidirectional directivity from beamwidth\r\n\r\n"
                                  " Supplement to Corvantis by Halbrecht\r\n\r\n again2.5\r\n\r\n");
    unsetenv("FOR_DISABLE_DIAGNOSTIC_DISPLAY");
}

// Gtest appends this name to each test's name, so it must be unique within a suite and use only
// characters gtest accepts there.
std::string path_param_name(const ::testing::TestParamInfo<format_path>& p) {
    return fake::path_name(p.param);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, WriteStatement,
                         ::testing::Values(format_path::bytes, format_path::plan), path_param_name);
// The dialog's lists once more, on the statements of their plans made when the program is built.
INSTANTIATE_TEST_SUITE_P(CompiledPlans, WriteStatement, ::testing::Values(format_path::compiled),
                         path_param_name);

} // namespace
} // namespace omnidir
