// File names: trimming, the special device names, and the substitution of a blank name from the
// command line or the prompt.
#include <string>

#include <gtest/gtest.h>

#include "runtime/file_naming.h"
#include "runtime/unit_table.h"
#include "tests/support/sandbox.h"

namespace omnidir {
namespace {

using fake::sandbox;

TEST(TrimName, DropsOuterBlanksAndTrailingNulsAndKeepsInnerBlanks) {
    using namespace std::string_literals;
    const struct {
        std::string raw;
        std::string name;
    } cases[] = {
        {"   out.txt   ", "out.txt"},
        {"  my log.txt  ", "my log.txt"},
        {"a.txt \0 \0\0"s, "a.txt"},
        {"\0a.txt"s, "\0a.txt"s}, // only blanks are dropped in front
        {"\tname\t", "\tname\t"}, // a tab is not a blank
        {"      ", ""},
        {"", ""},
        {std::string(300, 'x'), std::string(256, 'x')},
        // The 256 characters are taken before the blanks go.
        {"  " + std::string(300, 'x'), std::string(254, 'x')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trim_name(c.raw), c.name) << "[" << c.raw << "]";
}

struct device_case {
    const char* name;
    int code;
    bool per_statement;
    const char* connected_name; // the extension cut off
};

class SpecialDevice : public ::testing::TestWithParam<device_case> {};

TEST_P(SpecialDevice, MatchesTheTable) {
    const device_case& c = GetParam();
    const special_device d = for__is_special_device(c.name);
    EXPECT_EQ(d.code, c.code) << c.name;
    EXPECT_EQ(d.per_statement, c.per_statement) << c.name;
    if (c.code != -1) {
        EXPECT_EQ(d.name, c.connected_name) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, SpecialDevice,
    ::testing::Values(
        device_case{"con", 1, true, "con"}, device_case{"CON", 1, true, "CON"},
        device_case{"con.txt", 1, true, "con"}, device_case{"CON.txt", 1, true, "CON"},
        device_case{"con.", 1, true, "con"}, device_case{"nul", -3, false, "nul"},
        device_case{"nul.log", -3, false, "nul"}, device_case{"err", 2, false, "err"},
        device_case{"user", -6, false, "user"}, device_case{"prn.txt", -2, false, "prn"},
        device_case{"com1", -4, false, "com1"}, device_case{"COM4", -2, false, "COM4"},
        device_case{"lpt1", -2, false, "lpt1"}, device_case{"aux.dat", -4, false, "aux"},
        device_case{"line", -4, false, "line"}, device_case{"conout$", 1, false, "conout$"},
        device_case{"CONIN$", 0, false, "CONIN$"}));

// Ordinary files, each named by the rule a careless lookup would break.
INSTANTIATE_TEST_SUITE_P(
    Files, SpecialDevice,
    ::testing::Values(device_case{"err.txt", -1, false, ""},     // extension, first letter E
                      device_case{"lpt1.txt", -1, false, ""},    // extension, first letter L
                      device_case{"line.txt", -1, false, ""},    // extension, first letter L
                      device_case{"user.txt", -1, false, ""},    // extension, first letter U
                      device_case{"CONOUT$.txt", -1, false, ""}, // CONOUT$ with an extension
                      device_case{"conin$.log", -1, false, ""},  // CONIN$ with an extension
                      device_case{"dir/con", -1, false, ""},     // a directory part
                      device_case{"./nul.txt", -1, false, ""},   // a directory part
                      device_case{"/dev/con", -1, false, ""},    // a directory part
                      device_case{"console", -1, false, ""},     // longer than the name
                      device_case{"co", -1, false, ""},          // shorter than any name
                      device_case{"conn", -1, false, ""},        // a length but no name
                      device_case{"con.txt.bak", -1, false, ""}, // base con.txt
                      device_case{"", -1, false, ""}));

constexpr const char* k_prompt = "File name missing or blank - please enter file name\r\nUNIT 66? ";

class BlankName : public sandbox {
  protected:
    void SetUp() override {
        sandbox::SetUp();
        target_.number = 66;
    }
    unit_block target_;
};

TEST_F(BlankName, TakesTheNextCommandLineWordPerBlankName) {
    set_words({"omnidir", "  first.txt ", "second.txt"});
    std::string name;
    EXPECT_EQ(substitute_blank_name(target_, name), status::ok);
    EXPECT_EQ(name, "first.txt");
    EXPECT_EQ(substitute_blank_name(target_, name), status::ok);
    EXPECT_EQ(name, "second.txt");
    EXPECT_TRUE(out().empty()); // no prompt while words last
}

TEST_F(BlankName, ABlankWordIsConsumedAndThePromptAsks) {
    set_words({"omnidir", "   ", "second.txt"});
    sys().standard_input().bytes = "typed.txt\n";
    std::string name;
    EXPECT_EQ(substitute_blank_name(target_, name), status::ok);
    EXPECT_EQ(name, "typed.txt");
    EXPECT_EQ(out(), k_prompt);
    // The next blank name takes the next word.
    EXPECT_EQ(substitute_blank_name(target_, name), status::ok);
    EXPECT_EQ(name, "second.txt");
}

TEST_F(BlankName, PromptRepeatsUntilALineIsNotBlank) {
    using namespace std::string_literals;
    // An empty line, blanks, and NULs (dropped like trailing blanks) are all blank.
    sys().standard_input().bytes = "\n   \n\0\0\n  log.txt  \n"s;
    std::string name;
    EXPECT_EQ(substitute_blank_name(target_, name), status::ok);
    EXPECT_EQ(name, "log.txt");
    EXPECT_EQ(out(), std::string(k_prompt) + k_prompt + k_prompt + k_prompt);
}

TEST_F(BlankName, EndOfInputAtThePromptIsEndOfFile) {
    sys().standard_input().bytes = "  \n";
    std::string name;
    EXPECT_EQ(substitute_blank_name(target_, name), status::end_of_file);
    EXPECT_EQ(out(), std::string(k_prompt) + k_prompt);
    // Units 5 and 6, held for the prompt, are free again.
    for (std::int32_t n : {5, 6}) {
        ASSERT_NE(find_unit(n), nullptr);
        EXPECT_FALSE(find_unit(n)->busy) << n;
    }
}

TEST_F(BlankName, FailedPromptWriteIsErrorDuringWriteWithTheSystemError) {
    sys().fail_writes(platform::k_stdout, EPIPE);
    std::string name;
    EXPECT_EQ(substitute_blank_name(target_, name), status::write_error);
    EXPECT_EQ(target_.last_os_error, EPIPE);
}

} // namespace
} // namespace omnidir
