// The beamwidths and Theta values given on the command line: lists of values and inclusive
// ranges such as 5:90:5,120. Every value is the text a user would type, read as the dialog reads
// it, so that a value gives the same estimate here and in the dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace omnidir::table {

// One value: its text and the single-precision value the dialog reads from that text.
struct typed_value {
    std::string text;
    float value;
};

// Reads one value as the dialog does; nullopt when the text is no number the dialog accepts.
std::optional<float> dialog_value(std::string_view text);
// Why the dialog does not read `text`: "'x' is not a number", or that it is out of range.
std::string not_a_value_reason(std::string_view text);

// dialog_value for texts met again and again, as the values of a file of pairs are: the values
// of recent texts are kept, so a repeated text is converted once.
class value_memo {
  public:
    std::optional<float> value(std::string_view text);

  private:
    // Sets of two texts, the one read last first, as for the terms of the estimate
    // (table/bits_memo.h): two values that take turns in one set both stay.
    static constexpr int k_set_bits = 10;
    static constexpr std::size_t k_sets = std::size_t{1} << k_set_bits;
    static constexpr std::size_t k_longest = 23; // longer texts are converted every time
    struct slot {
        std::uint8_t length = 0; // 0: empty
        char text[k_longest];
        float value = 0.0f;
    };
    std::unique_ptr<slot[]> slots_ = std::make_unique<slot[]>(2 * k_sets);
};

// The values of a list, generated on demand: a range of a million values takes no memory.
class value_list {
  public:
    std::uint64_t size() const { return ends_.empty() ? 0 : ends_.back(); }
    typed_value at(std::uint64_t i) const;

    // Parses a comma-separated list of values and ranges START:STOP[:STEP] (STEP 1 when left out).
    // A range steps exactly in decimal: its values are START + i STEP, written out as decimals.
    // On failure, `error` says what is wrong.
    static std::optional<value_list> parse(std::string_view listed, std::string& error);
    static value_list single(std::string_view text, float value);

  private:
    // A decimal range: start + i step for i below count, as integers scaled by 10^exponent.
    struct item {
        std::string text; // a single value's text; empty for a range
        float value = 0.0f;
        std::int64_t start = 0;
        std::int64_t step = 0;
        int exponent = 0;
    };
    std::vector<item> items_;
    std::vector<std::uint64_t> ends_; // ends_[k]: the values in items_[0..k]
};

// The decimal text of `scaled` times 10^exponent, as a user would type it: no exponent, no
// trailing zeros after the point, "0" for zero.
std::string decimal_text(std::int64_t scaled, int exponent);

} // namespace omnidir::table
