// A run of the table tool.
#include "table/table_run.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "dialog/directivity.h"
#include "table/input_rows.h"
#include "table/inverse_search.h"
#include "table/row_warnings.h"

namespace omnidir::table {
namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

void say(const std::string& message) {
    std::fputs(("omnidir-table: " + message + "\n").c_str(), stderr);
}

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
    row_sink(row_writer& writer, plot_data* plot, int digits, bool quiet)
        : writer_(writer), plot_(plot), digits_(digits), quiet_(quiet) {}

    // Warns about a value only when asked: command-line values are warned about once each.
    bool pair(float beamwidth, std::string_view beamwidth_text, float theta,
              std::string_view theta_text, const row_origin& from, bool warn_beamwidth,
              bool warn_theta) {
        const estimate_outcome o = estimate_directivity(beamwidth, theta, k_degrees_to_radians);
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
        if (past_minimum(beamwidth))
            warn(warning_kind::past_minimum, beamwidth_text, from, warn_beamwidth);
        theta_warnings(theta, theta_text, o.value, from, warn_theta);
        row(beamwidth, theta, theta_text, o.value);
        return true;
    }

    void row(float beamwidth, float theta, std::string_view theta_text, float directivity) {
        writer_.row(beamwidth, theta, directivity);
        if (plot_ != nullptr && !plot_->add(theta, theta_text, beamwidth, directivity) &&
            !plot_full_) {
            plot_full_ = true;
            fail("the plot takes at most " + std::to_string(plot_data::k_max_curves) +
                 " Theta values; Theta " + std::string(theta_text) +
                 " and later ones are left out");
        }
    }

    // The rows of an inverse search: no plot takes them.
    void inverse_row(float beamwidth, int beamwidth_digits, float theta, float directivity) {
        writer_.row(beamwidth, beamwidth_digits, theta, directivity);
    }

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
    plot_data* plot_;
    int digits_;
    bool quiet_;
    warning_tally warnings_;
    bool failed_ = false;
    bool plot_full_ = false;
};

void run_values(const table_request& r, row_sink& rows) {
    bool thetas_warned = false;
    const row_origin command_line;
    for (std::uint64_t i = 0; i < r.beamwidths.size(); ++i) {
        const typed_value b = r.beamwidths.at(i);
        bool beamwidth_warned = false;
        bool any = false;
        for (std::uint64_t j = 0; j < r.thetas.size(); ++j) {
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
    for (std::uint64_t j = 0; j < r.thetas.size(); ++j) {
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

// False when the input could not be read to its end.
bool run_file(std::FILE* in, const std::string& name, row_sink& rows) {
    line_reader lines(in);
    value_memo memo;
    bool first_row = true; // only the first row may be a header
    while (const std::optional<std::string_view> line = lines.next()) {
        const row_origin from{&name, lines.line_number()};
        if (lines.cut()) {
            rows.fail(from.prefix() + "the line is longer than " +
                      std::to_string(line_reader::k_line_limit) + " bytes");
            first_row = false;
            continue;
        }
        const input_row row = parse_row(*line, memo);
        if (row.kind == row_kind::nothing)
            continue;
        const bool header = first_row && row.kind == row_kind::no_number;
        first_row = false;
        if (header)
            continue;
        if (row.kind != row_kind::pair) {
            rows.fail(from.prefix() + row.reason);
            continue;
        }
        rows.pair(row.beamwidth, row.beamwidth_text, row.theta, row.theta_text, from, true, true);
    }
    if (lines.read_error() != 0) {
        rows.fail("cannot read " + name + ": " + system_text(lines.read_error()));
        return false;
    }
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
    for (const std::string* path : {&r.output_path, &r.plot_path})
        if (names_a_directory(*path))
            return "cannot create " + *path;
    return std::nullopt;
}

} // namespace

exit_status run_table(const table_request& r) {
    // Every file the command line names is opened before anything is written.
    if (const std::optional<std::string> refused = directory_named(r)) {
        say(*refused + ": " + system_text(EISDIR));
        return exit_status::usage;
    }
    file_handle input;
    std::FILE* in = stdin;
    std::string input_name = "stdin";
    if (r.source == input_source::file && r.input_path != "-") {
        input = open_file(r.input_path, "r");
        if (!input) {
            say("cannot open " + r.input_path + ": " + system_text(errno));
            return exit_status::usage;
        }
        in = input.get();
        input_name = r.input_path;
    }
    file_handle output;
    std::FILE* out = stdout;
    std::string output_name = "standard output";
    if (!r.output_path.empty()) {
        output = open_file(r.output_path, "w");
        if (!output) {
            say("cannot create " + r.output_path + ": " + system_text(errno));
            return exit_status::usage;
        }
        out = output.get();
        output_name = r.output_path;
    }
    file_handle plot_file;
    if (!r.plot_path.empty()) {
        plot_file = open_file(r.plot_path, "w");
        if (!plot_file) {
            say("cannot create " + r.plot_path + ": " + system_text(errno));
            return exit_status::usage;
        }
    }

    output_sink sink(out);
    row_writer writer(sink, r.format, r.digits);
    plot_data plot;
    row_sink rows(writer, plot_file ? &plot : nullptr, r.digits, r.quiet);
    writer.begin();
    switch (r.source) {
    case input_source::values:
        run_values(r, rows);
        break;
    case input_source::inverse:
        run_inverse(r, rows);
        break;
    case input_source::file:
        run_file(in, input_name, rows);
        break;
    }
    writer.end();
    rows.summarise_warnings();

    bool written = sink.flush();
    if (written && output && std::fclose(output.release()) != 0)
        written = false;
    if (!written)
        rows.fail("cannot write " + output_name + ": " +
                  system_text(sink.error() != 0 ? sink.error() : errno));
    if (plot_file) {
        std::string drawing_error;
        const std::optional<std::string> document =
            plot_document(r.plot_as, plot.curves(), r.plot, drawing_error);
        std::FILE* f = plot_file.release();
        if (!document) {
            std::fclose(f);
            rows.fail("cannot draw " + r.plot_path + ": " + drawing_error);
        } else {
            const bool ok =
                std::fwrite(document->data(), 1, document->size(), f) == document->size();
            const int error = errno;
            if (std::fclose(f) != 0 || !ok)
                rows.fail("cannot write " + r.plot_path + ": " + system_text(ok ? errno : error));
        }
    }
    return rows.failed() ? exit_status::row_failed : exit_status::ok;
}

} // namespace omnidir::table
