// The output statement protocol: begin and transfer calls over format item lists, on a unit
// connected to a file of the fake system, compared byte for byte.
#include <string>

#include <gtest/gtest.h>

#include "dialog/format_lists.h"
#include "io/output/write_statement.h"
#include "platform/os.h"
#include "runtime/open_close.h"
#include "runtime/unit_table.h"
#include "tests/support/fake_system.h"

namespace omnidir {
namespace {

constexpr std::int32_t k_unit = 21;
// Both lists carry no item and differ in what follows: the first completes the statement, the
// second leaves it open for further transfer calls.
constexpr const std::uint8_t* k_no_items = dialog::k_no_items_end.data();
constexpr const std::uint8_t* k_more_calls = dialog::k_no_items_more.data();

class WriteStatement : public ::testing::Test {
  protected:
    void SetUp() override {
        // The variable belongs to the whole process, so TearDown removes it again before other
        // tests run.
        setenv("FOR_DISABLE_DIAGNOSTIC_DISPLAY", "1", 1);
        // The values follow the order of the keyword list. A character value fills two slots, its
        // length and then its address.
        const arg_slot values[] = {path_.size(), address_slot(path_.data()), 4};
        const std::uint8_t* keywords = dialog::k_open_keywords.data();
        ASSERT_EQ(for_open(cb_, k_unit, k_dialog_flags, keywords, values), status::ok);
    }
    void TearDown() override { unsetenv("FOR_DISABLE_DIAGNOSTIC_DISPLAY"); }
    const std::string& contents() { return sys_.contents(path_); }
    // Starts a statement on cb_, the same control block the transfer calls use to continue it.
    status begin(const std::uint8_t* desc, const arg_slot* args, const std::uint8_t* fmt) {
        return for_write_seq_fmt(cb_, k_unit, k_dialog_flags, desc, args, fmt);
    }

    // Declared first, so the fake system is built before the control block and destroyed after it.
    fake::system sys_;
    control_block cb_;
    std::string path_ = "write.txt";
};

TEST_F(WriteStatement, HeaderIsFiveRecords) {
    begin(k_no_items, nullptr, dialog::FMTHDR.data());
    EXPECT_EQ(contents(), "\r\n Omnidirectional directivity from beamwidth\r\n\r\n"
                          " Supplement to Corvantis by Halbrecht\r\n\r\n");
}

// After storing the first value the format runs on through the literal and stops only at the next
// field, which needs an item. The unfinished record is therefore read from the unit's buffer,
// between record_start and high_water. The unit stays attached to cb_ until the call that ends the
// list.
TEST_F(WriteStatement, LiteralBetweenTwoFieldsIsPlacedDuringTheFirstCall) {
    const arg_slot first[] = {value_slot(30.0f)};
    const arg_slot second[] = {value_slot(90.0f)};
    begin(dialog::k_real_value_more.data(), first, dialog::FMTECH.data());
    ASSERT_NE(cb_.unit, nullptr);
    const unit_block& u = *cb_.unit;
    const std::string so_far(u.buffer.data() + u.record_start, u.high_water - u.record_start);
    EXPECT_EQ(so_far, " Omnidirectional beamwidth:    30.00 Pointing (Theta): ");
    for_write_seq_fmt_xmit(cb_, dialog::k_real_value_end.data(), second);
    EXPECT_EQ(cb_.unit, nullptr);
    EXPECT_EQ(contents(), " Omnidirectional beamwidth:    30.00 Pointing (Theta):   90.00\r\n");
}

// The literal ahead of the unfilled field is still written, with its trailing blank, and the
// record is closed normally.
TEST_F(WriteStatement, ListEndingBeforeADataItemStopsTheFormatThere) {
    const arg_slot first[] = {value_slot(12.5f)};
    begin(dialog::k_real_value_end.data(), first, dialog::FMTECH.data());
    EXPECT_EQ(contents(), " Omnidirectional beamwidth:    12.50 Pointing (Theta): \r\n");
}

// Two calls in a row bring no item, so their argument pointer can be null. The literal appears
// once, which shows that neither call restarted the format.
TEST_F(WriteStatement, MoreCallsPairWithNoItemLeavesTheFormatWhereItIs) {
    const arg_slot value[] = {value_slot(5.64f)};
    begin(k_more_calls, nullptr, dialog::FMTRES.data());
    for_write_seq_fmt_xmit(cb_, k_more_calls, nullptr);
    for_write_seq_fmt_xmit(cb_, dialog::k_real_value_end.data(), value);
    EXPECT_EQ(contents(), " Omni pattern directivity:       5.64\r\n");
}

TEST_F(WriteStatement, FormatEndWithItemsLeftRevertsAndWritesARecord) {
    // Transfer calls are not given the format again, so it has to outlive the statement's last
    // call.
    static constexpr auto fmt = format_list(literal(" v="), fixed(6, 1));
    const arg_slot a[] = {value_slot(1.0f)};
    const arg_slot b[] = {value_slot(2.0f)};
    begin(dialog::k_real_value_more.data(), a, fmt.data());
    // The only field is already used, so the second value ends the first record and starts the
    // format over, literal included.
    for_write_seq_fmt_xmit(cb_, dialog::k_real_value_end.data(), b);
    EXPECT_EQ(contents(), " v=   1.0\r\n v=   2.0\r\n");
}

// 12345.00 needs eight characters and the field has seven, so seven asterisks fill it. The
// statement carries on and its record is written.
TEST_F(WriteStatement, AsteriskFieldIsWrittenSilently) {
    const arg_slot a[] = {value_slot(30.0f)};
    const arg_slot b[] = {value_slot(12345.0f)};
    begin(dialog::k_real_value_more.data(), a, dialog::FMTECH.data());
    for_write_seq_fmt_xmit(cb_, dialog::k_real_value_end.data(), b);
    EXPECT_EQ(contents(), " Omnidirectional beamwidth:    30.00 Pointing (Theta): *******\r\n");
}

// Going back to the start of this format could never use up the remaining item, so the statement
// ends the run instead of repeating. The fake system turns that end into a run_ended exception
// carrying the status code.
TEST_F(WriteStatement, FormatWithoutDataItemsAndItemsLeftIsAnInfiniteLoop) {
    static constexpr auto fmt = format_list(literal(" only text"));
    const arg_slot a[] = {value_slot(1.0f)};
    try {
        begin(dialog::k_real_value_end.data(), a, fmt.data());
        // Reached only if the call returns; without it the test would pass when no error was
        // raised.
        FAIL() << "the statement did not end the run";
    } catch (const fake::run_ended& e) {
        EXPECT_EQ(e.status, code_of(status::infinite_format_loop));
    }
}

TEST_F(WriteStatement, FixedFieldGivenAnItemThatIsNotARealIsAMismatch) {
    const char text[] = "abc";
    // One text item in two slots, length 3 and then the address, offered to a format whose field
    // takes a real.
    const arg_slot a[] = {3, address_slot(text)};
    try {
        begin(dialog::k_text_end.data(), a, dialog::FMTRES.data());
        FAIL() << "the statement did not end the run";
    } catch (const fake::run_ended& e) {
        EXPECT_EQ(e.status, code_of(status::format_type_mismatch));
    }
    // The literal before the field was in the record, which a failed statement does not write.
    EXPECT_EQ(contents(), "");
}

} // namespace
} // namespace omnidir
