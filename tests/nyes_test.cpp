// The yes/no decision: the first recognised letter among the first 20 characters.
#include <gtest/gtest.h>

#include "dialog/nyes.h"

namespace omnidir {
namespace {

struct answer_case {
    const char* line;
    int expected;
};

class Answers : public ::testing::TestWithParam<answer_case> {};

TEST_P(Answers, FirstRecognisedLetterDecides) {
    // The cells hold the line blank-padded to 20, as the read leaves them.
    std::string cells = std::string(GetParam().line).substr(0, 20);
    cells.resize(20, ' ');
    EXPECT_EQ(classify_answer(cells), GetParam().expected) << '"' << GetParam().line << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Letters, Answers,
    ::testing::Values(
        answer_case{"y", 1}, answer_case{"Y", 1}, answer_case{"yes", 1}, answer_case{"s", 1},
        answer_case{"si", 1}, answer_case{"da", 1}, answer_case{"ja", 1}, answer_case{"J", 1},
        answer_case{"n", -1}, answer_case{"N", -1}, answer_case{"no", -1}, answer_case{"nein", -1},
        answer_case{"", 0}, answer_case{"ok", 0}, answer_case{"oui", 0}, answer_case{"123", 0},
        answer_case{"  y", 1}, answer_case{"xyz", 1}, answer_case{"cancel", -1},
        answer_case{"maybe", 1}, answer_case{"stop", 1}, answer_case{"don't", 1},
        // Only the first 20 characters are looked at.
        answer_case{"12345678901234567890y", 0}, answer_case{"1234567890123456789y", 1}));

} // namespace
} // namespace omnidir
