// A run of the run-time inside a test: the system calls are replaced by fakes that record the
// bytes written to each descriptor, feed scripted input, answer opens as the test says, and end
// the run by throwing `run_ended` instead of ending the process. The exit handling runs before
// that exit, as in a real run, and the fixture's tear-down frees whatever a test left behind.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os.h"
#include "runtime/file_naming.h"
#include "runtime/termination.h"
#include "runtime/unit_table.h"

namespace omnidir::testing_sandbox {

// What ended a run: the status handed to the system's exit.
struct run_ended {
    std::uint32_t status;
};

struct open_call {
    std::string name;
    platform::open_mode mode;
};

// The fakes' state: one run at a time.
struct fake_system {
    std::map<platform::handle, std::string> written;
    std::map<platform::handle, int> write_error; // errno a write to the handle fails with
    std::map<platform::handle, std::string> input;
    std::map<platform::handle, std::size_t> input_at;
    std::map<platform::handle, platform::file_kind> kinds;
    std::vector<open_call> opens;
    std::vector<platform::handle> closed;
    // Answers an open; by default every open succeeds with a new descriptor of a disk file.
    std::function<platform::open_result(const std::string&, platform::open_mode)> on_open;
    platform::handle next_handle = 10;
};

inline fake_system& fake() {
    static fake_system f;
    return f;
}

inline platform::open_result fake_open(const std::string& name, platform::open_mode mode) {
    fake().opens.push_back({name, mode});
    if (fake().on_open)
        return fake().on_open(name, mode);
    const platform::handle h = fake().next_handle++;
    fake().kinds[h] = platform::file_kind::disk;
    return {h, 0};
}

inline platform::io_result fake_read(platform::handle h, char* buffer, std::size_t count) {
    const std::string& in = fake().input[h];
    std::size_t& at = fake().input_at[h];
    const std::size_t n = std::min(count, in.size() - std::min(at, in.size()));
    in.copy(buffer, n, at);
    at += n;
    return {static_cast<std::ptrdiff_t>(n), 0};
}

inline platform::io_result fake_write(platform::handle h, const char* bytes, std::size_t count) {
    if (auto e = fake().write_error.find(h); e != fake().write_error.end())
        return {-1, e->second};
    fake().written[h].append(bytes, count);
    return {static_cast<std::ptrdiff_t>(count), 0};
}

inline int fake_truncate(platform::handle) {
    return 0;
}

inline std::int64_t fake_seek(platform::handle, std::int64_t, int, int* error) {
    if (error != nullptr)
        *error = ESPIPE;
    return -1;
}

inline int fake_close(platform::handle h) {
    fake().closed.push_back(h);
    return 0;
}

// No input here can be peeked at: a pipe is read a byte at a time.
inline int fake_start_peeking(platform::handle) {
    return EINVAL;
}
inline platform::io_result fake_peek_pipe(platform::handle, char*, std::size_t) {
    return {-1, EINVAL};
}

inline platform::file_kind fake_kind(platform::handle h) {
    auto k = fake().kinds.find(h);
    return k == fake().kinds.end() ? platform::file_kind::other : k->second;
}

[[noreturn]] inline void throwing_exit(std::uint32_t status) {
    throw run_ended{status};
}

// Variables a run may consult; every test starts with all of them unset.
inline const std::vector<std::string>& run_time_variables() {
    static const std::vector<std::string> names = {
        "FORT0",
        "FORT5",
        "FORT6",
        "FORT66",
        "FOR_DISABLE_STACK_TRACE",
        "FOR_ENABLE_VERBOSE_STACK_TRACE",
        "FOR_FULL_SRC_FILE_SPEC",
        "FOR_DIAGNOSTIC_LOG_FILE",
        "FOR_DISABLE_DIAGNOSTIC_DISPLAY",
        "FOR_GENERATE_DEBUG_EXCEPTION",
        "FOR__IS_DEBUGGER_PRESENT",
        "FOR_NOERROR_DIALOGS",
        "FOR_IGNORE_EXCEPTIONS",
        "FOR_RUN_FLAWED_PENTIUM",
        "FOR_ABORT_ON_SEVERE",
        "FOR_DUMP_ON_SEVERE",
    };
    return names;
}

class RunTimeSandbox : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = platform::calls();
        fake() = fake_system{};
        platform::calls() = platform::system_calls{
            fake_open,  fake_read, fake_write,    fake_truncate,      fake_seek,
            fake_close, fake_kind, throwing_exit, fake_start_peeking, fake_peek_pipe};
        for (const std::string& name : run_time_variables())
            ::unsetenv(name.c_str());
        set_words({"omnidir"});
    }

    void TearDown() override {
        // A statement that ended the run may still hold its unit; the exit handling skips busy
        // units, so they are released first, then every block is closed and freed.
        for (std::int32_t n = k_lowest_unit; n < 100; ++n) {
            if (unit_block* u = find_unit(n); u != nullptr)
                for__release_lun(*u);
        }
        for__l_exit_hand_decl = true;
        try {
            for__exit_handler();
        } catch (const run_ended&) {
            ADD_FAILURE() << "the clean-up's close failed";
        }
        for (const std::string& name : run_time_variables())
            ::unsetenv(name.c_str());
        platform::calls() = saved_;
        set_words({});
    }

    static void set_words(const std::vector<std::string>& words) {
        std::vector<std::string> copy = words;
        std::vector<char*> argv;
        for (std::string& w : copy)
            argv.push_back(w.data());
        platform::set_arguments(static_cast<int>(argv.size()), argv.data());
        restart_blank_name_words();
    }

    static void set_env(const char* name, const char* value) { ::setenv(name, value, 1); }

    // Runs `body`; the status of the exit that ended it, or nothing when it returned.
    template <class Body>
    static std::optional<std::uint32_t> run(Body body) {
        try {
            body();
        } catch (const run_ended& e) {
            return e.status;
        }
        return std::nullopt;
    }

    static std::string& err() { return fake().written[platform::k_stderr]; }
    static std::string& out() { return fake().written[platform::k_stdout]; }

  private:
    platform::system_calls saved_{};
};

} // namespace omnidir::testing_sandbox
