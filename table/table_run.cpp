// A run of the table tool.
#include "table/table_run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "numbers/directivity.h"
#include "numbers/inverse_search.h"
#include "platform/process.h"
#include "table/column_layout.h"
#include "table/dialog_log.h"
#include "table/estimate_memo.h"
#include "table/formula_curve.h"
#include "table/input_rows.h"
#include "table/messages.h"
#include "table/replacing_file.h"
#include "table/row_warnings.h"

namespace omnidir::table {
namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

std::string system_text(int error) {
    return std::strerror(error);
}

// Where a row came from: a line of a file, or the command line. Spelt out only for a message.
struct row_origin {
    const std::string* file = nullptr;
    std::uint64_t line = 0;
    // "FILE:LINE: ", or nothing for the command line.
    std::string prefix() const {
        return file == nullptr ? std::string() : *file + ":" + std::to_string(line) + ": ";
    }
};

std::string pair_text(std::string_view beamwidth, std::string_view theta) {
    return "beamwidth " + std::string(beamwidth) + ", Theta " + std::string(theta);
}

// The rows of one run, their messages, and whether any failed.
class row_sink {
  public:
    row_sink(row_writer& writer, const output_sink& sink, plot_data* plot, int digits, bool quiet,
             const comparison_request& compare)
        : writer_(writer), sink_(sink), plot_(plot), digits_(digits), quiet_(quiet),
          compare_(compare, digits) {}

    // A write of the rows has failed: the run ends at once (a pipe whose reader has gone would
    // otherwise take a sweep of a billion rows to the end).
    bool stopped() const { return sink_.error() != 0; }

    // Warns about a value only when asked: command-line values are warned about once each.
    bool pair(float beamwidth, std::string_view beamwidth_text, float theta,
              std::string_view theta_text, const row_origin& from, bool warn_beamwidth,
              bool warn_theta, const std::vector<std::string>* passed = nullptr) {
        const estimate_outcome o = estimates_.estimate(beamwidth, theta);
        if (o.error) {
            fail(from.prefix() + pair_text(beamwidth_text, theta_text) + ": " +
                 std::string(math_error_text(*o.error)));
            return false;
        }
        if (std::isinf(o.value)) {
            fail(from.prefix() + pair_text(beamwidth_text, theta_text) +
                 ": the estimate is infinite at a beamwidth or Theta of zero");
            return false;
        }
        if (!compared(beamwidth, theta, o.value)) {
            fail(from.prefix() + pair_text(beamwidth_text, theta_text) + ": " +
                 std::string(exact_status_text(compared_status_)));
            return false;
        }
        if (past_minimum(beamwidth))
            warn(warning_kind::past_minimum, beamwidth_text, from, warn_beamwidth);
        theta_warnings(theta, theta_text, o.value, from, warn_theta);
        row(beamwidth, theta, theta_text, o.value, passed);
        return true;
    }

    // The row's columns beside the estimate; false, with the status kept, when they fail it.
    bool compared(float beamwidth, float theta, float directivity) {
        if (compare_.empty())
            return true;
        compared_status_ = compare_.fill(beamwidth, theta, directivity);
        return compared_status_ == exact_status::ok;
    }
    const std::vector<std::string>* extras() const {
        return compare_.empty() ? nullptr : &compare_.texts();
    }
    exact_status compared_status() const { return compared_status_; }

    void row(float beamwidth, float theta, std::string_view theta_text, float directivity,
             const std::vector<std::string>* passed = nullptr) {
        writer_.row(beamwidth, theta, directivity, passed, extras());
        const bool plotted =
            plot_ != nullptr && plot_->add(theta, theta_text, beamwidth, directivity);
        if (plotted && compare_.has_exact())
            plot_->add_exact(theta, beamwidth, static_cast<float>(compare_.exact_db()));
        // The plot shows the first ten; the rows are all written, so the run has not failed.
        if (plot_ != nullptr && !plotted && !plot_full_) {
            plot_full_ = true;
            if (!quiet_)
                say("warning: the plot takes at most " + std::to_string(plot_data::k_max_curves) +
                    " Theta values; Theta " + std::string(theta_text) +
                    " and later ones are left out");
        }
    }

    // The rows of an inverse search: no plot takes them.
    void inverse_row(float beamwidth, int beamwidth_digits, float theta, float directivity) {
        writer_.row(beamwidth, beamwidth_digits, theta, directivity, nullptr, extras());
    }

    // The row of a pattern: its own exact columns, then the other estimates'.
    void pattern_row(float beamwidth, float theta, float directivity,
                     const std::vector<std::string>& extras) {
        writer_.row(beamwidth, theta, directivity, nullptr, &extras);
    }
    comparison_columns& comparisons() { return compare_; }

    void theta_warnings(float theta, std::string_view text, float directivity,
                        const row_origin& from, bool asked) {
        if (theta_outside(theta))
            warn(warning_kind::theta_outside, text, from, asked);
        if (aiming_above_60_db(theta, directivity))
            warn(warning_kind::aiming_above_60_db, text, from, asked);
    }

    // The warnings held back, one line for each kind.
    void summarise_warnings() {
        for (const std::string& line : warnings_.summary())
            if (!quiet_)
                say("warning: " + line);
    }

    void fail(const std::string& message) {
        say(message);
        failed_ = true;
    }
    bool failed() const { return failed_; }
    int digits() const { return digits_; }

  private:
    void warn(warning_kind kind, std::string_view text, const row_origin& from, bool asked) {
        if (warnings_.note(kind, asked) && !quiet_)
            say("warning: " + from.prefix() + warning_text(kind, text));
    }

    row_writer& writer_;
    const output_sink& sink_;
    plot_data* plot_;
    int digits_;
    bool quiet_;
    warning_tally warnings_;
    estimate_memo estimates_;
    comparison_columns compare_;
    exact_status compared_status_ = exact_status::ok;
    bool failed_ = false;
    bool plot_full_ = false;
};

void run_values(const table_request& r, row_sink& rows) {
    bool thetas_warned = false;
    const row_origin command_line;
    for (std::uint64_t i = 0; i < r.beamwidths.size() && !rows.stopped(); ++i) {
        const typed_value b = r.beamwidths.at(i);
        bool beamwidth_warned = false;
        bool any = false;
        for (std::uint64_t j = 0; j < r.thetas.size() && !rows.stopped(); ++j) {
            const typed_value t = r.thetas.at(j);
            if (rows.pair(b.value, b.text, t.value, t.text, command_line, !beamwidth_warned,
                          !thetas_warned)) {
                beamwidth_warned = any = true;
            }
        }
        thetas_warned = thetas_warned || any;
    }
}

// The smallest beamwidth that the most decimals show.
constexpr float k_smallest_shown = 1e-9f;

void run_inverse(const table_request& r, row_sink& rows) {
    for (std::uint64_t j = 0; j < r.thetas.size() && !rows.stopped(); ++j) {
        const typed_value t = r.thetas.at(j);
        const inverse_outcome o = find_beamwidth(r.wanted.value, t.value, k_degrees_to_radians);
        switch (o.kind) {
        case inverse_kind::found: {
            // A beamwidth below the last decimal gets the decimals it needs to show, or none.
            const std::optional<int> shown = o.beamwidth > 0.0f
                                                 ? digits_showing(o.beamwidth, rows.digits())
                                                 : std::optional<int>(rows.digits());
            if (!shown) {
                rows.fail(r.wanted.text + " dB at Theta " + t.text + " needs a beamwidth below " +
                          rendered(k_smallest_shown, k_max_digits) +
                          " degrees, too small to show with " + std::to_string(k_max_digits) +
                          " decimals");
                break;
            }
            if (!rows.compared(o.beamwidth, t.value, o.directivity)) {
                rows.fail("Theta " + t.text + ": the beamwidth " + rendered(o.beamwidth, *shown) +
                          ": " + std::string(exact_status_text(rows.compared_status())));
                break;
            }
            rows.theta_warnings(t.value, t.text, o.directivity, row_origin{}, true);
            rows.inverse_row(o.beamwidth, *shown, t.value, o.directivity);
            break;
        }
        case inverse_kind::out_of_reach:
            rows.fail("no beamwidth gives " + r.wanted.text + " dB at Theta " + t.text +
                      ": up to the formula's minimum near " + rendered(branch_end(), 3) +
                      " degrees the estimate falls from " + rendered(o.highest, rows.digits()) +
                      " to " + rendered(o.lowest, rows.digits()) + " dB");
            break;
        case inverse_kind::math_failure:
            rows.fail("Theta " + t.text + ": " + std::string(math_error_text(*o.error)));
            break;
        case inverse_kind::infinite:
            rows.fail("Theta " + t.text + ": the estimate is infinite at every beamwidth");
            break;
        }
    }
}

enum class file_outcome : std::uint8_t {
    read_whole,
    read_failed, // the input could not be read to its end
    usage,       // the columns cannot be told, or the options do not fit the input
};

// The passed-through column of a log file: the result the dialog logged for the pair.
constexpr std::string_view k_logged_column = "logged_db";

// The pairs of the dialog's own log, each with the result it logged: the echo line waits for
// its result line.
class log_rows {
  public:
    log_rows(const std::string& name, row_sink& rows) : name_(name), rows_(rows) {}

    void line(std::string_view text, std::uint64_t number, value_memo& memo) {
        // The dialog writes ASCII: a line that is not even UTF-8 is no line of its log, and its
        // bytes would make the output's text no text.
        const log_line l =
            first_invalid_utf8(text) == std::string_view::npos ? read_log_line(text) : log_line{};
        switch (l.kind) {
        case log_line_kind::header:
            break;
        case log_line_kind::echo:
            finish(memo, std::string_view());
            pending_ = true;
            echo_line_ = number;
            beamwidth_.assign(l.beamwidth);
            theta_.assign(l.theta);
            break;
        case log_line_kind::result:
            if (!pending_) {
                rows_.fail(row_origin{&name_, number}.prefix() +
                           "a result line without the echo line before it");
                break;
            }
            finish(memo, l.result);
            break;
        case log_line_kind::other:
            finish(memo, std::string_view());
            rows_.fail(row_origin{&name_, number}.prefix() + "not a line of the dialog's log");
            break;
        }
    }

    // A pair whose result the log does not hold (the session ended before it) comes without.
    void finish(value_memo& memo, std::string_view logged) {
        if (!pending_)
            return;
        pending_ = false;
        const row_origin from{&name_, echo_line_};
        const std::string_view texts[2] = {beamwidth_, theta_};
        float values[2] = {};
        for (std::size_t k = 0; k < 2; ++k) {
            std::string why = unreadable_log_field(texts[k]);
            const std::optional<float> v = memo.value(texts[k]);
            if (why.empty() && !v)
                why = not_a_value_reason(texts[k]);
            if (!why.empty()) {
                rows_.fail(from.prefix() + (k == 0 ? "beamwidth: " : "Theta: ") + why);
                return;
            }
            if (*v == 0.0f) {
                // The dialog stops at a zero, so a logged pair has none: the field's two
                // decimals made one of a value the user typed.
                rows_.fail(from.prefix() + (k == 0 ? "beamwidth: " : "Theta: ") + "the log shows " +
                           std::string(texts[k]) + ": its two decimals lost a value below 0.005");
                return;
            }
            values[k] = *v;
        }
        passed_.assign(1, std::string(logged));
        rows_.pair(values[0], beamwidth_, values[1], theta_, from, true, true, &passed_);
    }

  private:
    const std::string& name_;
    row_sink& rows_;
    bool pending_ = false;
    std::uint64_t echo_line_ = 0;
    std::string beamwidth_;
    std::string theta_;
    std::vector<std::string> passed_;
};

std::string byte_text(unsigned char byte) {
    static constexpr char k_hex[] = "0123456789ABCDEF";
    return std::string("0x") + k_hex[byte >> 4] + k_hex[byte & 0xF];
}

// Why a record's text is refused: a field that is not UTF-8.
std::string not_utf8_reason(const invalid_field& f) {
    return "column " + std::to_string(f.column) + " holds the byte " + byte_text(f.byte) +
           ", which is not UTF-8: for a Windows-1252 file, give --encoding cp1252";
}

// The options that shape the reading of a file of pairs, which the dialog's log does not take.
bool reading_options_given(const table_request& r) {
    return !r.columns.empty() || r.split || r.decimal_comma || r.encoding != text_encoding::utf8;
}

// Reads the pairs of a file of pairs or of the dialog's log, and begins the output once the
// first record has shown the columns.
file_outcome run_file(std::FILE* in, const std::string& name, const table_request& r,
                      row_writer& writer, row_sink& rows) {
    record_reader records(in, r.encoding);
    value_memo memo;
    delimited_fields fields;
    split_rule rule{r.split.value_or(delimiter::blanks), r.split.has_value(), r.decimal_comma};
    column_layout columns;
    std::optional<log_rows> log;
    bool begun = false; // the first record that is not blank or a comment has been seen
    bool first_line = true;
    bool count_hinted = false;
    std::string reason;
    while (!rows.stopped()) {
        if (!records.next())
            break;
        const row_origin from{&name, records.line_number()};
        if (first_line && records.byte_order_mark() && r.encoding != text_encoding::utf8) {
            say(name + " begins with UTF-8's byte-order mark: it is UTF-8, read it without "
                       "--encoding");
            return file_outcome::usage;
        }
        if (records.cut()) {
            if (!begun)
                writer.begin();
            begun = true;
            first_line = false;
            rows.fail(from.prefix() + "the line is longer than " +
                      std::to_string(line_reader::k_line_limit) + " bytes");
            continue;
        }
        const std::string_view text = records.text();
        if (log) {
            log->line(text, records.line_number(), memo);
            continue;
        }
        if (first_line) {
            first_line = false;
            // A spreadsheet's hint, "sep=;", names the delimiter of the lines after it.
            if (const separator_line hint = read_separator_line(text); hint.is_hint) {
                if (!hint.named) {
                    say(from.prefix() + "the line names the delimiter '" +
                        std::string(1, hint.character) +
                        "': omnidir-table reads commas, semicolons and tabs");
                    return file_outcome::usage;
                }
                if (!r.split) {
                    if (r.decimal_comma && *hint.named == delimiter::comma) {
                        say(from.prefix() + "the line names the comma as the delimiter, and "
                                            "--decimal-comma makes it the decimal mark");
                        return file_outcome::usage;
                    }
                    rule.split = *hint.named;
                    rule.strict = true;
                }
                continue;
            }
        }
        if (!begun) {
            if (is_log_title(text)) {
                if (reading_options_given(r)) {
                    say(name + " is the dialog's log: its columns are its own, and --columns, "
                               "--delimiter, --decimal-comma and --encoding do not apply");
                    return file_outcome::usage;
                }
                writer.begin({std::string(k_logged_column)});
                begun = true;
                log.emplace(name, rows);
                continue;
            }
            if (!rule.strict)
                rule.split = detect_delimiter(text, r.decimal_comma);
        }
        bool split = records.split(rule, fields, reason);
        if (!begun && !rule.strict && records.spans_lines()) {
            // A first record over lines (a header's two-line cell): its first line alone, cut
            // inside a quoted field, may not show the delimiter; the whole record does.
            if (const delimiter d = detect_delimiter(records.text(), r.decimal_comma);
                d != rule.split) {
                rule.split = d;
                split = records.split(rule, fields, reason);
            }
        }
        if (split && fields.size() == 0)
            continue;
        std::optional<invalid_field> not_utf8;
        if (split)
            not_utf8 = first_field_not_utf8(fields);
        bool header = false;
        if (!begun) {
            header = split && !not_utf8 && no_field_is_a_number(fields, r.decimal_comma, memo);
            if (!split && !r.columns.empty()) {
                say(from.prefix() + reason);
                return file_outcome::usage;
            }
            if (not_utf8 && no_field_is_a_number(fields, r.decimal_comma, memo)) {
                // A header that is no text names no column.
                say(from.prefix() + not_utf8_reason(*not_utf8));
                return file_outcome::usage;
            }
            if (split) {
                if (const std::string wrong = columns.choose(r.columns, fields, header);
                    !wrong.empty()) {
                    say(from.prefix() + wrong);
                    return file_outcome::usage;
                }
            }
            writer.begin(columns.names());
            begun = true;
        }
        if (header)
            continue;
        if (!split) {
            rows.fail(from.prefix() + reason);
            continue;
        }
        if (not_utf8) {
            rows.fail(from.prefix() + not_utf8_reason(*not_utf8));
            continue;
        }
        const input_row row = parse_fields(fields, columns.pick(), r.decimal_comma, memo);
        if (row.kind != row_kind::pair) {
            std::string message = from.prefix() + row.reason;
            if (fields.size() != columns.pick().count && !columns.header_names().empty() &&
                !count_hinted) {
                count_hinted = true;
                message += " (the header's names are " + columns.header_names() +
                           ": give the beamwidth and Theta columns with --columns B,T)";
            }
            rows.fail(message);
            continue;
        }
        rows.pair(row.beamwidth, row.beamwidth_text, row.theta, row.theta_text, from, true, true,
                  columns.passed(fields));
    }
    if (log && !rows.stopped())
        log->finish(memo, std::string_view());
    if (!begun)
        writer.begin(r.columns.empty() ? std::vector<std::string>() : columns.names());
    if (records.read_error() != 0) {
        rows.fail("cannot read " + name + ": " + system_text(records.read_error()));
        return file_outcome::read_failed;
    }
    return file_outcome::read_whole;
}

// One row from a pattern table: its beamwidth, peak, the estimate there, the exact directivity
// and the error, and for a grid the spread over phi. False when the file's fault is the command
// line's.
bool run_pattern(std::FILE* in, const std::string& name, const table_request& r, row_writer& writer,
                 row_sink& rows) {
    pattern_request p;
    p.levels = r.pattern_levels;
    p.angles = r.pattern_angles;
    p.split = r.split;
    p.decimal_comma = r.decimal_comma;
    p.columns = r.columns;
    std::string message;
    bool usage = false;
    const std::optional<pattern_table> table = read_pattern(in, name, p, message, usage);
    if (!table && usage) {
        say(message);
        return false;
    }
    std::vector<std::string> names = {"exact_db", "error_db"};
    if (table && table->grid)
        names.emplace_back("phi_spread_db");
    for (std::string& n : rows.comparisons().names())
        names.push_back(std::move(n));
    writer.set_extra_columns(names);
    writer.begin();
    if (!table) {
        rows.fail(message);
        return true;
    }
    const pattern_summary s =
        table->grid
            ? summarize_grid(table->angles, table->phis, table->levels, r.pattern_angles,
                             r.pattern_levels)
            : summarize_cut(table->angles, table->levels, r.pattern_angles, r.pattern_levels);
    if (s.status != exact_status::ok) {
        // A status about one point names its line; one about the whole table, the file.
        const bool of_point = s.point != 0 || s.status == exact_status::angles_not_increasing ||
                              s.status == exact_status::level_not_finite ||
                              s.status == exact_status::level_negative ||
                              s.status == exact_status::not_finite;
        const std::string where = of_point && s.point < table->lines.size()
                                      ? name + ":" + std::to_string(table->lines[s.point]) + ": "
                                      : name + ": ";
        rows.fail(where + std::string(exact_status_text(s.status)));
        return true;
    }
    std::vector<std::string> extras = {rendered_double(s.directivity_db, r.digits),
                                       rendered_double(s.error_db, r.digits)};
    if (table->grid)
        extras.push_back(rendered_double(s.phi_spread_db, r.digits));
    if (const exact_status a =
            rows.comparisons().fill_approximations(s.estimate_beamwidth, s.estimate_theta);
        a != exact_status::ok) {
        rows.fail(name + ": " + std::string(exact_status_text(a)));
        return true;
    }
    for (const std::string& t : rows.comparisons().texts())
        extras.push_back(t);
    rows.pattern_row(s.estimate_beamwidth, s.estimate_theta, s.estimate_db, extras);
    return true;
}

file_handle open_file(const std::string& path, const char* mode) {
    errno = 0;
    return file_handle(std::fopen(path.c_str(), mode));
}

// A directory opens for reading and fails only at the first read, after the header is out: it
// is refused with the files that cannot be opened, before anything is written. "-" is no name.
bool names_a_directory(const std::string& path) {
    std::error_code ignored;
    return path != "-" && std::filesystem::is_directory(path, ignored);
}

// The first of the command line's files that is a directory, or nothing.
std::optional<std::string> directory_named(const table_request& r) {
    if (r.source == input_source::file && names_a_directory(r.input_path))
        return "cannot open " + r.input_path;
    if (r.source == input_source::pattern && names_a_directory(r.pattern_path))
        return "cannot open " + r.pattern_path;
    for (const std::string* path : {&r.output_path, &r.plot_path})
        if (names_a_directory(*path))
            return "cannot create " + *path;
    return std::nullopt;
}

// The plot's options, with the family of --exact for the legend.
plot_options plot_options_for(const table_request& r) {
    plot_options o = r.plot;
    if (r.compare.exact)
        o.exact_family = std::string(pattern_family_name(*r.compare.exact));
    return o;
}

} // namespace

exit_status run_table(const table_request& r) {
    // Files named twice are refused before anything is opened or written: by the files they
    // lead to, so that /dev/stdout is standard output and "-" for the input the file it reads.
    const std::string rows_target = r.output_path.empty() ? "-" : r.output_path;
    if (!r.plot_path.empty() && same_file(r.plot_path, rows_target)) {
        say(r.output_path.empty()
                ? "--plot " + r.plot_path + " needs --output FILE: the rows go to standard output"
                : "--output and --plot name the same file, " + r.plot_path);
        return exit_status::usage;
    }
    if (!r.plot_path.empty() && r.source == input_source::file &&
        (r.input_path == "-" ? names_file_of(r.plot_path, platform::k_stdin)
                             : same_file(r.plot_path, r.input_path))) {
        say("--plot names the input file, " + r.plot_path);
        return exit_status::usage;
    }

    // A standard output closed at start-up is held by /dev/null: rows sent there would be lost
    // without a word.
    if ((rows_target == "-" || r.plot_path == "-") &&
        !platform::standard_handle_valid(platform::k_stdout)) {
        say("cannot write standard output: " + system_text(EBADF));
        return exit_status::row_failed;
    }

    // Every file the command line names is opened before anything is written.
    if (const std::optional<std::string> refused = directory_named(r)) {
        say(*refused + ": " + system_text(EISDIR));
        return exit_status::usage;
    }
    file_handle input;
    std::FILE* in = stdin;
    std::string input_name = "stdin";
    const std::string& read_path =
        r.source == input_source::pattern ? r.pattern_path : r.input_path;
    if ((r.source == input_source::file || r.source == input_source::pattern) && read_path != "-") {
        input = open_file(read_path, "r");
        if (!input) {
            say("cannot open " + read_path + ": " + system_text(errno));
            return exit_status::usage;
        }
        in = input.get();
        input_name = read_path;
    }
    // The targets are replaced only once the whole run has succeeded (a row that fails does not
    // count): until then they are as they were, and the input may be the output, as with sort -o.
    replacing_file output;
    const std::string output_name = rows_target == "-" ? "standard output" : rows_target;
    if (const int error = output.open(rows_target); error != 0) {
        say("cannot create " + r.output_path + ": " + system_text(error));
        return exit_status::usage;
    }
    replacing_file plot_file;
    const std::string plot_name = r.plot_path == "-" ? "standard output" : r.plot_path;
    if (!r.plot_path.empty()) {
        if (const int error = plot_file.open(r.plot_path); error != 0) {
            say("cannot create " + r.plot_path + ": " + system_text(error));
            return exit_status::usage;
        }
    }

    output_sink sink(output.handle(), output.cuts_torn_rows());
    row_writer writer(sink, r.format, r.digits, r.style);
    plot_data plot;
    writer.set_extra_columns(comparison_columns(r.compare, r.digits).names());
    row_sink rows(writer, sink, r.plot_path.empty() ? nullptr : &plot, r.digits, r.quiet,
                  r.compare);
    bool read_whole = true;
    switch (r.source) {
    case input_source::values:
        writer.begin();
        run_values(r, rows);
        break;
    case input_source::inverse:
        writer.begin();
        run_inverse(r, rows);
        break;
    case input_source::pattern:
        if (!run_pattern(in, input_name, r, writer, rows))
            return exit_status::usage;
        break;
    case input_source::file:
        switch (run_file(in, input_name, r, writer, rows)) {
        case file_outcome::read_whole:
            break;
        case file_outcome::read_failed:
            read_whole = false;
            break;
        case file_outcome::usage:
            return exit_status::usage;
        }
        break;
    }
    if (!rows.stopped())
        writer.end();
    rows.summarise_warnings();

    if (!sink.flush()) {
        // The temporary files go with `output` and `plot_file`; the targets stay as they were.
        rows.fail("cannot write " + output_name + ": " + system_text(sink.error()));
        return exit_status::row_failed;
    }
    if (!r.plot_path.empty()) {
        if (r.source == input_source::file)
            trace_measured_curves(plot.curves(), r.plot, r.digits);
        std::string drawing_error;
        const std::optional<std::string> document =
            plot_document(r.plot_as, plot.curves(), plot_options_for(r), drawing_error);
        if (!document) {
            rows.fail("cannot draw " + plot_name + ": " + drawing_error);
            return exit_status::row_failed;
        }
        if (const int error = plot_file.write(*document); error != 0) {
            rows.fail("cannot write " + plot_name + ": " + system_text(error));
            return exit_status::row_failed;
        }
    }
    // An input that could not be read to its end leaves the targets as they were: its output
    // would pass for the whole.
    if (!read_whole)
        return exit_status::row_failed;
    replacing_file* const outputs[] = {&output, &plot_file};
    const commit_outcome c =
        commit_outputs(std::span(outputs, r.plot_path.empty() ? std::size_t{1} : std::size_t{2}));
    if (c.failed >= 0) {
        rows.fail("cannot write " + (c.failed == 0 ? output_name : plot_name) + ": " +
                  system_text(c.error));
        if (c.kept_for >= 0)
            say((c.kept_for == 0 ? output_name : plot_name) +
                " could not be put back: its old contents are in " + c.kept);
        return exit_status::row_failed;
    }
    return rows.failed() ? exit_status::row_failed : exit_status::ok;
}

} // namespace omnidir::table
