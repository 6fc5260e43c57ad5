// The values a free-form read statement takes from a text, without a unit or a record buffer:
// blanks, tabs, commas and line ends between values, repeat forms, logical values, the real part
// of a parenthesised pair and the slash, read as the dialog reads its beamwidth and Theta. The
// library's text-to-value entry reads through it, so that a value given as text has the bits the
// dialog would store for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace omnidir {

enum class free_form_status : std::uint8_t {
    value,            // a run of equal values
    end,              // the text is used up, or a slash or an end-of-file line ended it
    null_value,       // a position without a value (`,,`, a leading comma, `2*`)
    syntax_error,     // what the reader rejects as list-directed syntax
    conversion_error, // a number out of range, a repeat count that is no integer, a string
    unfinished,       // a quoted string or a parenthesised pair still open at the text's end
};

// One step of the reading: `count` copies of `value` for a run; otherwise where the token that
// stopped it begins (`at`, an offset into the text).
struct free_form_step {
    free_form_status st;
    float value;
    std::uint32_t count;
    std::size_t at;
};

// Reads the values of one text as a statement with as many real items as the text holds. Lines
// end at LF; a CR before it is dropped and a line that is only Ctrl+Z ends the text, as with
// typed input. The text must outlive the reader.
class free_form_values {
  public:
    explicit free_form_values(std::string_view text);
    // The next run of values, or why there is none. After anything but a run, every later call
    // gives the same answer again.
    free_form_step next();

  private:
    bool take_record();
    bool skip_blanks();
    free_form_step scan_value();
    free_form_step numeric_token(bool& value_follows);
    bool comma_is_null();
    free_form_step stopped(free_form_status st, std::size_t at);
    free_form_status swallow_imaginary_part();

    std::string_view text_;
    std::size_t next_record_ = 0; // where the record after the current one begins
    std::size_t position_ = 0;
    std::size_t record_start_ = 0;
    std::size_t record_end_ = 0;
    std::uint32_t repeat_ = 1;
    bool new_record_ = false;
    bool comma_seen_ = false;
    bool pair_open_ = false;
    bool finished_ = false;
    free_form_step last_{free_form_status::end, 0.0f, 0, 0};
};

} // namespace omnidir
