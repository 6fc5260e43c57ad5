// A gtest fixture for a piece of a run inside a test, on the fake system: standard input a
// pipe, standard output and error pipes, every run-time variable unset and the command line the
// program's name alone. A test runs its pieces with fake::run, as every test of a run does.
//
// The clean-up, after every test, whatever the test left: each unit a statement left taken
// (the run ended inside it) is given back, then the exit handling runs as at a real run's end,
// writing a pending prompt and closing every unit; that close must succeed, or the test fails.
// So a test that makes the close fail runs the exit handling itself, inside fake::run. Then the
// fake system goes, with anything still open, and the variables and the command line are reset
// for the next test.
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
#include "tests/support/run_end.h"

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
        try {
            end_run_as_at_exit();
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

  private:
    std::optional<system> sys_;
};

} // namespace omnidir::fake
