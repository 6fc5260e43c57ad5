// Console line control and file records, with the system's write replaced by a recorder.
#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "io/output/line_feed_table.h"
#include "io/output/record_output.h"
#include "platform/os.h"
#include "runtime/unit_block.h"

namespace omnidir {
namespace {

std::string g_written;
int g_fail_with = 0;

platform::io_result recording_write(platform::handle, const char* bytes, std::size_t n) {
    if (g_fail_with != 0)
        return {-1, g_fail_with};
    g_written.append(bytes, n);
    return {static_cast<std::ptrdiff_t>(n), 0};
}

class RecordOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = platform::calls();
        platform::calls().write = recording_write;
        g_written.clear();
        g_fail_with = 0;
    }
    void TearDown() override {
        for__rm_from_lf_table(console_);
        for__rm_from_lf_table(file_);
        platform::calls() = saved_;
    }

    void connect(unit_block& u, carriage_control cc, const char* device) {
        u.cc = cc;
        u.formatted = true;
        u.rtype = record_type::stream_lf;
        u.record_length = k_default_record_length;
        u.extendable = true;
        ASSERT_EQ(for__add_to_lf_table(u, device), status::ok);
    }

    // Builds a record and writes it; `prompt` leaves it pending first, then flushes it.
    status record(unit_block& u, const std::string& text, bool prompt = false) {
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

    platform::system_calls saved_{};
    unit_block console_;
    unit_block file_;
};

TEST_F(RecordOutput, ConsoleHoldsBackTheLineFeedUntilTheNextRecord) {
    connect(console_, carriage_control::console, "TEST$CONSOLE");
    record(console_, " first");
    record(console_, " second");
    record(console_, "");
    EXPECT_EQ(g_written, "first\r\nsecond\r\n\r");
    EXPECT_TRUE(console_.lf->line_feed_owed);
}

TEST_F(RecordOutput, PromptKeepsTheCursorOnItsLineAndTheNextRecordKeepsItsBlank) {
    connect(console_, carriage_control::console, "TEST$CONSOLE");
    record(console_, " title");
    record(console_, " Enter ", true);
    EXPECT_TRUE(console_.lf->mid_line);
    EXPECT_FALSE(console_.lf->owes_line_feed());
    record(console_, " Stop");
    EXPECT_EQ(g_written, "title\r\nEnter  Stop\r");
}

TEST_F(RecordOutput, FileRecordsAreWrittenWholeWithCrLf) {
    connect(file_, carriage_control::list, "test-file.txt");
    record(file_, "");
    record(file_, " line");
    const std::string long_line(3000, 'x'); // longer than the record length: written whole
    record(file_, long_line);
    EXPECT_EQ(g_written, "\r\n line\r\n" + long_line + "\r\n");
}

TEST_F(RecordOutput, FailedWriteIsErrorDuringWriteWithTheSystemError) {
    connect(file_, carriage_control::list, "test-file.txt");
    g_fail_with = ENOSPC;
    EXPECT_EQ(record(file_, " line"), status::write_error);
    EXPECT_EQ(file_.last_os_error, ENOSPC);
}

TEST_F(RecordOutput, UnitsOfOneNameShareOneEntry) {
    unit_block other;
    connect(console_, carriage_control::console, "TEST$SHARED");
    connect(other, carriage_control::console, "TEST$SHARED");
    EXPECT_EQ(console_.lf, other.lf);
    EXPECT_EQ(console_.lf->references, 2);
    for__rm_from_lf_table(other);
    EXPECT_EQ(console_.lf->references, 1);
}

} // namespace
} // namespace omnidir
