// Console line control and file records, written through the fake system.
#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/os.h"
#include "runtime/line_feed_table.h"
#include "runtime/record_output.h"
#include "runtime/unit_block.h"
#include "tests/support/fake_system.h"

namespace omnidir {
namespace {

// Checks the exact bytes that units send to standard output. A test connects a unit block to an
// entry of the line feed table, builds records in the unit's buffer, and compares what the fake
// system captured. Line feed and prompt state lives in the table entry, reached through the unit's
// lf, so a unit must be connected before it writes a record.
class RecordOutput : public ::testing::Test {
  protected:
    // Runs for both units although a test may connect only one of them.
    void TearDown() override {
        for__rm_from_lf_table(console_);
        for__rm_from_lf_table(file_);
    }

    const std::string& written() { return sys_.written(platform::k_stdout); }

    void connect(unit_block& u, carriage_control cc, const char* device) {
        u.cc = cc;
        u.formatted = true;
        u.rtype = record_type::stream_lf;
        u.record_length = k_default_record_length;
        u.extendable = true;
        u.h = platform::k_stdout;
        ASSERT_EQ(for__add_to_lf_table(u, device), status::ok);
    }

    // Builds a record and writes it; `prompt` leaves it pending first, then flushes it.
    status record(unit_block& u, const std::string& text, bool prompt = false) {
        // Order matters: the buffer is grown before its address is taken, and the text goes in at
        // the position that starting the record left.
        EXPECT_EQ(start_output_record(u), status::ok);
        EXPECT_EQ(grow_record(u, text.size()), status::ok);
        std::memcpy(u.buffer.data() + u.position, text.data(), text.size());
        u.position += text.size();
        u.high_water = u.position;
        if (prompt) {
            u.lf->pending = true;
            u.lf->pending_owner = &u;
            return flush_pending(u);
        }
        return for__put_sf(u);
    }

    fake::system sys_;
    unit_block console_;
    unit_block file_;
};

TEST_F(RecordOutput, ConsoleHoldsBackTheLineFeedUntilTheNextRecord) {
    connect(console_, carriage_control::console, "TEST$CONSOLE");
    record(console_, " first");
    record(console_, " second");
    record(console_, "");
    // The leading blank is dropped, and each record ends in a bare carriage return; its line feed
    // comes out at the start of the next record, so the last one is still owed.
    EXPECT_EQ(written(), "first\r\nsecond\r\n\r");
    EXPECT_TRUE(console_.lf->line_feed_owed);
}

TEST_F(RecordOutput, PromptKeepsTheCursorOnItsLineAndTheNextRecordKeepsItsBlank) {
    connect(console_, carriage_control::console, "TEST$CONSOLE");
    record(console_, " title");
    record(console_, " Enter ", true);
    EXPECT_TRUE(console_.lf->mid_line);
    EXPECT_FALSE(console_.lf->owes_line_feed());
    record(console_, " Stop");
    // The prompt wrote no carriage return, so " Stop" continues its line with its blank kept,
    // giving two spaces after "Enter".
    EXPECT_EQ(written(), "title\r\nEnter  Stop\r");
}

TEST_F(RecordOutput, FileRecordsAreWrittenWholeWithCrLf) {
    connect(file_, carriage_control::list, "test-file.txt");
    record(file_, "");
    record(file_, " line");
    const std::string long_line(3000, 'x'); // longer than the record length: written whole
    record(file_, long_line);
    EXPECT_EQ(written(), "\r\n line\r\n" + long_line + "\r\n");
}

TEST_F(RecordOutput, FailedWriteIsErrorDuringWriteWithTheSystemError) {
    connect(file_, carriage_control::list, "test-file.txt");
    sys_.fail_writes(platform::k_stdout, ENOSPC);
    EXPECT_EQ(record(file_, " line"), status::write_error);
    EXPECT_EQ(file_.last_os_error, ENOSPC);
}

TEST_F(RecordOutput, UnitsOfOneNameShareOneEntry) {
    unit_block other;
    connect(console_, carriage_control::console, "TEST$SHARED");
    connect(other, carriage_control::console, "TEST$SHARED");
    EXPECT_EQ(console_.lf, other.lf);
    EXPECT_EQ(console_.lf->references, 2);
    // The local unit is removed here because the tear-down only knows the fixture's two units.
    for__rm_from_lf_table(other);
    EXPECT_EQ(console_.lf->references, 1);
}

} // namespace
} // namespace omnidir
