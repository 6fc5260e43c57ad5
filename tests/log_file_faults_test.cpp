// The log file when the system fails it: a step of the replacement of an existing file that fails
// is reported with the system's text and leaves the old file whole; a disk that fills up or the
// file-size limit reached inside a record leaves the records before it, whole, and the report.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/session.h"

namespace omnidir {
namespace {

using fake::call;
using fake::outcome;
using fake::session;
using fake::source_kind;

constexpr const char* k_pairs = "y\nlog.txt\n30 90\n60 60\n45 30\n0 0\n";

std::string old_log() {
    return std::string(3000, 'X');
}

// The index of the nth call of the kind on the handle, in the run's order; SIZE_MAX when none.
std::size_t nth_call(const outcome& o, call c, platform::handle h, int nth) {
    for (std::size_t i = 0; i < o.calls.size(); ++i)
        if (o.calls[i].c == c && o.calls[i].h == h && nth-- == 0)
            return i;
    return SIZE_MAX;
}

struct replacement_step {
    const char* step;
    call c;
    int nth; // of that call on the log's handle
    std::string report;
    std::uint32_t status;
};

void PrintTo(const replacement_step& r, std::ostream* os) {
    *os << r.step;
}

class Replacement : public ::testing::TestWithParam<replacement_step> {};

TEST_P(Replacement, FailedStepIsReportedAndTheOldFileStaysWhole) {
    const replacement_step& r = GetParam();
    const session s{source_kind::pipe, source_kind::pipe, k_pairs, old_log(), {}, {}};
    const outcome clean = fake::run_session(s);
    ASSERT_EQ(clean.status, 0u);
    constexpr platform::handle k_log_handle = fake::k_first_named_handle;
    const std::size_t at = nth_call(clean, r.c, k_log_handle, r.nth);
    ASSERT_NE(at, SIZE_MAX) << r.step;
    const outcome o = fake::run_session(s, {at, EIO, false});
    EXPECT_EQ(o.status, r.status) << r.step;
    EXPECT_EQ(o.err, "forrtl: Input/output error\r\n" + r.report) << r.step;
    EXPECT_EQ(o.log, old_log()) << r.step;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Replacement,
    ::testing::Values(
        // The first status query on the log is the open's check for a directory (which, failing,
        // sends the open on to its read-only retry); the second is the kind of file that decides
        // the replacement.
        replacement_step{"kind of file", call::kind, 1,
                         "forrtl: severe (30): open failure, unit 66, file log.txt\r\r\n",
                         0xC000001Eu},
        replacement_step{"position of the cut", call::seek, 0,
                         "forrtl: severe (38): error during write, unit 66, file log.txt\r\r\n",
                         0xC0000026u},
        replacement_step{"cut", call::truncate, 0,
                         "forrtl: severe (38): error during write, unit 66, file log.txt\r\r\n",
                         0xC0000026u}),
    [](const auto& c) {
        std::string name = c.param.step;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The clean log's whole records that fit in `size` bytes.
std::string whole_records_within(const std::string& log, std::size_t size) {
    const std::size_t end = size < 2 ? std::string::npos : log.rfind("\r\n", size - 2);
    return end == std::string::npos ? std::string() : log.substr(0, end + 2);
}

TEST(FullLog, EveryLimitInsideTheLogLeavesTheWholeRecordsBeforeIt) {
    const struct {
        int error;
        const char* text;
    } limits[] = {{ENOSPC, "No space left on device"}, {EFBIG, "File too large"}};
    const session clean_session{source_kind::regular_file, source_kind::pipe, k_pairs, {}, {}, {}};
    const outcome clean = fake::run_session(clean_session);
    ASSERT_EQ(clean.status, 0u);
    ASSERT_TRUE(clean.log);
    for (const auto& limit : limits) {
        for (std::size_t size = 0; size < clean.log->size(); ++size) {
            session s = clean_session;
            s.log_capacity = size;
            s.log_full_error = limit.error;
            const outcome o = fake::run_session(s);
            EXPECT_EQ(o.status, 0xC0000026u) << limit.text << " at " << size;
            EXPECT_EQ(o.err, std::string("forrtl: ") + limit.text +
                                 "\r\nforrtl: severe (38): error during write, unit 66, file "
                                 "log.txt\r\r\n")
                << size;
            EXPECT_EQ(o.log, whole_records_within(*clean.log, size))
                << limit.text << " at " << size;
        }
    }
}

} // namespace
} // namespace omnidir
