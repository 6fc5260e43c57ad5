// A gtest fixture for a run of the run-time inside a test, on the fake system: standard input a
// pipe, standard output and error pipes, every run-time variable unset and the command line the
// program's name alone. The exit handling runs before a severe report's exit, as in a real run;
// the tear-down frees whatever a test left behind.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os.h"
#include "runtime/diagnostics.h"
#include "runtime/termination.h"
#include "runtime/unit_table.h"
#include "tests/support/fake_system.h"

namespace omnidir::fake {

class sandbox : public ::testing::Test {
  protected:
    void SetUp() override {
        clear_run_time_variables();
        set_words({"omnidir"});
        restart_report_redirection();
        sys_.emplace(source_kind::pipe, std::string{}, source_kind::pipe);
    }

    void TearDown() override {
        // A statement that ended the run may still hold its unit; the exit handling skips busy
        // units, so they are released first, then every block is closed and freed.
        for (std::int32_t n = k_lowest_unit; n < 100; ++n) {
            if (unit_block* u = find_unit(n); u != nullptr) {
                u->holder = nullptr; // on the stack of the statement that ended the run
                for__release_lun(*u);
            }
        }
        for__l_exit_hand_decl = true;
        try {
            for__exit_handler();
        } catch (const run_ended&) {
            ADD_FAILURE() << "the clean-up's close failed";
        }
        sys_.reset();
        clear_run_time_variables();
        set_words({});
    }

    system& sys() { return *sys_; }
    std::string& err() { return sys_->err(); }
    std::string& out() { return sys_->out(); }

    static void set_env(const char* name, const char* value) { ::setenv(name, value, 1); }
    static void set_words(const std::vector<std::string>& words) { fake::set_words(words); }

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

  private:
    std::optional<system> sys_;
};

} // namespace omnidir::fake
