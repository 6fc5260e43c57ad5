// The rows written out: CSV, TSV, aligned columns for a terminal, or JSON, every number through
// the dialog's fixed-point renderer; and the buffered stream they go to.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_calls.h"
#include "table/bits_memo.h"

namespace omnidir::table {

enum class output_format : std::uint8_t { csv, tsv, table, json };
std::optional<output_format> output_format_named(std::string_view name);

constexpr int k_max_digits = 9;
// Room for any single-precision value with the most decimals: sign, 39 digits, point, decimals.
constexpr int k_render_width = 50;

// `value` as the dialog prints it with `digits` decimals, without the field's leading blanks.
// Never asterisks: the field is wide enough for every value. With no decimals the bare point
// the renderer leaves is dropped ("12", not "12."; "0E+00", not "0.E+00"), so that every text is
// also a JSON number. Returns the length written into `out`, which has room for k_render_width
// characters.
std::size_t render_fixed(float value, int digits, char* out);
std::string rendered(float value, int digits);
// A double with `digits` decimals, correctly rounded: the exact directivities and the other
// estimates, which are no single of the dialog's. A value that rounds to zero shows no sign; a
// value that is not finite is "inf", "-inf" or "nan" (JSON writes null for it).
std::string rendered_double(double value, int digits);
// The fewest decimals, from `digits` up to k_max_digits, that show a nonzero `value` as nonzero
// ("0.00" says zero of a beamwidth of 1e-8); nullopt when even the most show only zeros.
std::optional<int> digits_showing(float value, int digits);

// A stream written in large blocks; remembers the first write error (an errno value). Blocks
// end at the end of a row. A sink that cuts torn rows (one onto a regular file it cannot replace,
// such as standard output redirected to one) takes a failed write back to the last whole row, so
// that the file never ends inside one.
class output_sink {
  public:
    explicit output_sink(platform::handle out, bool cuts_torn_rows = false)
        : out_(out), cuts_(cuts_torn_rows) {
        buffer_.reserve(k_flush_at + 4096);
    }
    // A sink that only collects: take() hands over what was written.
    output_sink() = default;
    std::string take() { return std::move(buffer_); }
    void write(std::string_view s) { buffer_.append(s); }
    void write(char c) { buffer_.push_back(c); }
    // A row (or the header) ends here.
    void end_row() {
        if (cuts_)
            row_ends_.push_back(buffer_.size());
        if (buffer_.size() >= k_flush_at)
            flush();
    }
    // Hands everything to the stream; false once any write has failed.
    bool flush();
    int error() const { return error_; }

  private:
    static constexpr std::size_t k_flush_at = 64 * 1024;
    platform::handle out_ = platform::k_invalid_handle;
    bool cuts_ = false;
    std::string buffer_;
    std::vector<std::size_t> row_ends_; // in buffer_, when cutting torn rows
    int error_ = 0;
};

// The texts of recently rendered values at one number of decimals. Sweeps and measurement files
// repeat their beamwidths and Theta values from row to row: a repeated value is rendered once.
class render_memo {
  public:
    explicit render_memo(int digits) : digits_(digits) {}
    // Valid until the next call.
    std::string_view text(float value);

  private:
    struct rendering {
        std::uint8_t length = 0;
        char text[k_render_width];
    };
    static constexpr int k_set_bits = 9; // 1024 values
    int digits_;
    bits_memo<rendering, k_set_bits> texts_;
};

// How CSV and TSV are written for a spreadsheet: the CSV's delimiter, and a decimal comma in
// every number (a German-locale spreadsheet opens "5,64;..." as its own).
struct output_style {
    char delimiter = ',';
    bool decimal_comma = false;
};

// The header, the rows and the end of one output. Columns passed through from the input (an id,
// a measured gain, the logged result) stand between Theta and the estimate, as text: CSV quotes
// them where they need it, TSV and the aligned columns turn a tab or a line end into a blank,
// JSON writes them as strings. The aligned columns hold the first rows back to fit every column
// to its widest text; a passed-through text wider than k_widest_passed, or, after those rows,
// than its column, is cut with a marker.
class row_writer {
  public:
    row_writer(output_sink& sink, output_format format, int digits, output_style style = {})
        : sink_(sink), format_(format), digits_(digits), style_(style), inputs_(digits) {}
    // Number columns after the estimate (the exact directivity, its error, other estimates),
    // named before begin(); each row then gives their texts.
    void set_extra_columns(std::vector<std::string> names) { extra_names_ = std::move(names); }
    void begin(const std::vector<std::string>& passed_names = {});
    // `passed` holds a text for each passed-through column, or is null when there is none.
    // `extras` holds a text for each extra column, or is null when there is none.
    void row(float beamwidth, float theta, float directivity,
             const std::vector<std::string>* passed = nullptr,
             const std::vector<std::string>* extras = nullptr);
    // A row whose beamwidth needs more decimals than the others to show.
    void row(float beamwidth, int beamwidth_digits, float theta, float directivity,
             const std::vector<std::string>* passed = nullptr,
             const std::vector<std::string>* extras = nullptr);
    void end();

    static constexpr std::size_t k_held_rows = 10'000;
    static constexpr std::size_t k_widest_passed = 40;

  private:
    void cell(std::string_view text, std::size_t column, bool number = true);
    void pad(std::size_t length, std::size_t column);
    void aligned_cell(std::string_view text, std::size_t column, bool number);
    void aligned_row(const std::string* cells);
    void release_held();
    // The beamwidth, Theta, the estimate and the extra columns, around the passed-through ones.
    bool number_column(std::size_t column) const { return column < 2 || column >= first_trailing_; }

    output_sink& sink_;
    output_format format_;
    int digits_;
    output_style style_;
    render_memo inputs_; // the beamwidth and Theta columns
    std::vector<std::string> extra_names_;
    std::vector<std::string> names_;     // every column's
    std::vector<std::size_t> widths_;    // the aligned columns'
    std::vector<std::string> json_keys_; // every column's name, quoted, and its colon
    bool first_row_ = true;
    // The aligned columns: the texts of the rows held back, row by row, until k_held_rows.
    std::vector<std::string> held_;
    std::size_t held_cells_ = 0; // in use in held_
    bool holding_ = false;
    std::vector<std::string> row_cells_;
    std::size_t first_trailing_ = 2; // the estimate's column
    std::string comma_text_;
};

} // namespace omnidir::table
