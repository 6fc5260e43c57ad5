// The table tool's messages: every byte that would cut, end or act on a line shown as \xHH.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "table/messages.h"

namespace omnidir::table {
namespace {

struct shown_case {
    std::string_view text;
    std::string_view shown;
};

TEST(Messages, ControlBytesAreShownEscapedAndEveryOtherByteAsItIs) {
    using namespace std::string_view_literals;
    const shown_case cases[] = {
        {"30"sv, "30"sv},
        {"9\0"
         "0"sv,
         "9\\x000"sv},           // a NUL no longer ends the message
        {"3\r0"sv, "3\\x0d0"sv}, // nor does a CR take the line back
        {"a\nb"sv, "a\\x0ab"sv}, // nor a LF end it early
        {"a\tb"sv, "a\\x09b"sv},
        {"\x1b[2J"sv, "\\x1b[2J"sv}, // an escape sequence reaches no terminal
        {"\x01\x1f\x7f"sv, "\\x01\\x1f\\x7f"sv},
        {" ~"sv, " ~"sv},                             // the printable edges stay
        {"\xc3\xa9\x80\xff"sv, "\xc3\xa9\x80\xff"sv}, // bytes past ASCII pass: names in UTF-8
        {"C:\\data"sv, "C:\\data"sv},
        {""sv, ""sv},
    };
    for (const shown_case& c : cases)
        EXPECT_EQ(shown(c.text), c.shown);
}

} // namespace
} // namespace omnidir::table
