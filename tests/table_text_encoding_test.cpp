// The input's text as UTF-8: the check, the conversions from Latin-1 and Windows-1252, and the
// columns of a text in the aligned output.
#include <string>

#include <gtest/gtest.h>

#include "table/text_encoding.h"

namespace omnidir::table {
namespace {

TEST(TextEncoding, WellFormedUtf8AndTheFirstByteThatIsNot) {
    struct {
        const char* text;
        std::size_t first_invalid;
    } const cases[] = {
        {"", std::string::npos},
        {"plain", std::string::npos},
        {"H\xC3\xB6he \xE2\x82\xAC \xF0\x9F\x93\xA1", std::string::npos}, // 2, 3 and 4 bytes
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", std::string::npos},              // U+FFFF, U+10FFFF
        {"H\xE4he", 1},                                                   // Windows-1252's ä
        {"ab\x80", 2},                                                    // a lone continuation
        {"\xC0\xAF", 0},                                                  // overlong '/'
        {"\xC1\xBF", 0},                                                  // overlong
        {"\xE0\x9F\xBF", 0},                                              // overlong, 3 bytes
        {"\xF0\x8F\xBF\xBF", 0},                                          // overlong, 4 bytes
        {"x\xED\xA0\x80", 1},                                             // a surrogate
        {"\xF4\x90\x80\x80", 0},                                          // above U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xC3", 0},      // cut at the end
        {"\xE2\x82", 0},  // cut at the end
        {"\xE2\x82x", 0}, // cut by an ASCII byte
        {"ok\xFF\xFE", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(first_invalid_utf8(c.text), c.first_invalid) << c.text;
}

TEST(TextEncoding, EveryByteOfTheSingleByteEncodingsBecomesUtf8) {
    for (const text_encoding e : {text_encoding::latin1, text_encoding::cp1252}) {
        for (int b = 0; b < 256; ++b) {
            std::string out;
            append_as_utf8(std::string(1, static_cast<char>(b)), e, out);
            EXPECT_EQ(first_invalid_utf8(out), std::string::npos) << b;
            if (b < 0x80) {
                EXPECT_EQ(out, std::string(1, static_cast<char>(b)));
            }
        }
    }
    std::string out;
    append_as_utf8("\xE4\x80\x9F\xA0\xFF", text_encoding::cp1252, out);
    EXPECT_EQ(out, "\xC3\xA4\xE2\x82\xAC\xC5\xB8\xC2\xA0\xC3\xBF"); // ä € Ÿ nbsp ÿ
    out.clear();
    append_as_utf8("\x80\x9F", text_encoding::latin1, out);
    EXPECT_EQ(out, "\xC2\x80\xC2\x9F");
    EXPECT_EQ(text_encoding_named("CP1252"), text_encoding::cp1252);
    EXPECT_EQ(text_encoding_named("windows-1252"), text_encoding::cp1252);
    EXPECT_EQ(text_encoding_named("Latin1"), text_encoding::latin1);
    EXPECT_EQ(text_encoding_named("utf-8"), text_encoding::utf8);
    EXPECT_EQ(text_encoding_named("utf-16"), std::nullopt);
}

TEST(TextEncoding, ColumnsOfATextAndTheStartThatFits) {
    EXPECT_EQ(display_width("abc"), 3u);
    EXPECT_EQ(display_width("H\xC3\xB6he"), 4u);
    EXPECT_EQ(display_width("e\xCC\x81"), 1u);                    // e and a combining acute
    EXPECT_EQ(display_width("\xE6\xB8\xAC\xE5\xAE\x9A"), 4u);     // two wide characters
    EXPECT_EQ(prefix_fitting("H\xC3\xB6he", 2), 3u);              // "Hö", not half of the ö
    EXPECT_EQ(prefix_fitting("\xE6\xB8\xAC\xE5\xAE\x9A", 3), 3u); // one wide character
    EXPECT_EQ(prefix_fitting("e\xCC\x81x", 1), 3u);               // the mark stays with its e
    EXPECT_EQ(prefix_fitting("abc", 5), 3u);
}

} // namespace
} // namespace omnidir::table
