// Command-line parsing with CLI11.
#include "table/command_line.h"

#include <string>

#include <CLI/CLI.hpp>

#include "platform/os.h"
#include "table/svg_plot.h"

namespace omnidir::table {
namespace {

value_list values_of(const std::string& listed, const std::string& option) {
    std::string error;
    std::optional<value_list> l = value_list::parse(listed, error);
    if (!l)
        throw CLI::ValidationError(option, error);
    return std::move(*l);
}

} // namespace

command_line parse_command_line(int argc, char** argv) {
    CLI::App app{"Directivity of an omnidirectional pattern from its beamwidth and pointing "
                 "angle Theta, for many pairs at once: the dialog's numbers, bit for bit.",
                 "omnidir-table"};
    app.set_version_flag("--version", "omnidir-table " OMNIDIR_VERSION);

    std::string beamwidth_arg, theta_arg, beamwidths, thetas, input, wanted, output, plot;
    std::string format = "csv";
    int digits = 2;
    // Each option shows the form of its value alone: which options go together is said in the
    // descriptions and checked after parsing.
    CLI::Option* pos_b =
        app.add_option("BEAMWIDTH", beamwidth_arg, "A beamwidth in degrees, with THETA; or a list")
            ->option_text("LIST");
    CLI::Option* pos_t =
        app.add_option("THETA", theta_arg, "A Theta in degrees; or a list")->option_text("LIST");
    CLI::Option* opt_b =
        app.add_option("-b,--beamwidth", beamwidths,
                       "Beamwidths in degrees: values and ranges START:STOP[:STEP], "
                       "comma-separated; every combination with --theta")
            ->option_text("LIST");
    CLI::Option* opt_t = app.add_option("-t,--theta", thetas, "Theta values in degrees, as above")
                             ->option_text("LIST");
    CLI::Option* opt_i =
        app.add_option("-i,--input", input,
                       "Pairs from FILE, or standard input for -: one a line, comma- or "
                       "blank-separated, # comments, a header line allowed; or the dialog's log")
            ->option_text("FILE|-");
    CLI::Option* opt_inv = app.add_option("--inverse", wanted,
                                          "The beamwidth whose estimate is D dB at each --theta, "
                                          "below the formula's minimum near 185.185 degrees")
                               ->option_text("D");
    // How a file's lines are read.
    std::string split, columns;
    bool decimal_comma = false;
    CLI::Option* opt_split =
        app.add_option("--delimiter", split,
                       "comma, semicolon, tab or blanks: every line split at it (found in the "
                       "first line when not given)")
            ->option_text("D");
    CLI::Option* opt_comma = app.add_flag("--decimal-comma", decimal_comma,
                                          "Numbers with a decimal comma (1,5): the delimiter is "
                                          "then no comma");
    CLI::Option* opt_columns =
        app.add_option("--columns", columns,
                       "The beamwidth and Theta columns, by header name or number from 1; the "
                       "other columns are passed through")
            ->option_text("B,T");
    app.add_option("-f,--format", format, "csv (the default), tsv, table or json")
        ->check(CLI::IsMember({"csv", "tsv", "table", "json"}))
        ->option_text("FORMAT");
    app.add_option("-d,--digits", digits, "Decimals of every number, 0 to 9 (default 2)")
        ->check(CLI::Range(0, k_max_digits))
        ->option_text("N");
    app.add_option("-o,--output", output,
                   "Write the rows to FILE (- for standard output), replaced only when "
                   "the whole run succeeded")
        ->option_text("FILE");
    CLI::Option* opt_plot =
        app.add_option("--plot", plot,
                       "Also plot the estimate against beamwidth, one curve per "
                       "Theta, as SVG into FILE (- for standard output)")
            ->option_text("FILE");

    pos_b->excludes(opt_b)->excludes(opt_t)->excludes(opt_i)->excludes(opt_inv);
    pos_t->excludes(opt_b)->excludes(opt_t)->excludes(opt_i)->excludes(opt_inv);
    opt_b->needs(opt_t);
    opt_i->excludes(opt_b)->excludes(opt_t)->excludes(opt_inv);
    opt_inv->excludes(opt_b)->needs(opt_t)->excludes(opt_plot);
    app.footer("Exit status: 0 when every row was written, 1 when a row failed (each failure is "
               "reported on standard error), 2 for a usage error.");

    table_request r;
    try {
        app.parse(argc, argv);
        if (pos_b->count() != pos_t->count())
            throw CLI::ValidationError("BEAMWIDTH THETA", "give both, or neither");
        if (pos_b->count() > 0) {
            r.beamwidths = values_of(beamwidth_arg, "BEAMWIDTH");
            r.thetas = values_of(theta_arg, "THETA");
        } else if (opt_b->count() > 0) {
            r.beamwidths = values_of(beamwidths, "--beamwidth");
            r.thetas = values_of(thetas, "--theta");
        } else if (opt_i->count() > 0) {
            r.source = input_source::file;
            r.input_path = input;
        } else if (opt_inv->count() > 0) {
            r.source = input_source::inverse;
            const std::optional<float> v = dialog_value(wanted);
            if (!v)
                throw CLI::ValidationError("--inverse", not_a_value_reason(wanted));
            r.wanted = typed_value{wanted, *v};
            r.thetas = values_of(thetas, "--theta");
        } else if (!platform::is_terminal(platform::k_stdin)) {
            // A filter: `... | omnidir-table` reads the pairs from the pipe.
            r.source = input_source::file;
            r.input_path = "-";
        } else {
            throw CLI::ValidationError("no pairs: give BEAMWIDTH THETA, --beamwidth with "
                                       "--theta, --input, or --inverse with --theta");
        }
        if (r.source != input_source::file &&
            (opt_split->count() + opt_comma->count() + opt_columns->count()) > 0)
            throw CLI::ValidationError("--delimiter, --decimal-comma and --columns read a file "
                                       "of pairs: give them with --input");
        if (opt_split->count() > 0) {
            r.split = delimiter_named(split);
            if (!r.split)
                throw CLI::ValidationError("--delimiter", "'" + split +
                                                              "': give comma, semicolon, tab "
                                                              "or blanks");
        }
        if (decimal_comma && r.split == delimiter::comma)
            throw CLI::ValidationError("--delimiter", "with --decimal-comma the comma is the "
                                                      "decimal mark, not the delimiter");
        r.decimal_comma = decimal_comma;
        if (opt_columns->count() > 0) {
            const std::size_t comma = columns.find(',');
            if (comma == std::string::npos || columns.find(',', comma + 1) != std::string::npos ||
                comma == 0 || comma + 1 == columns.size())
                throw CLI::ValidationError("--columns", "give two columns, B,T");
            r.columns = {columns.substr(0, comma), columns.substr(comma + 1)};
        }
        if (!plot.empty() && r.source == input_source::values &&
            r.thetas.size() > plot_data::k_max_curves) {
            throw CLI::ValidationError("--plot", "a plot takes at most " +
                                                     std::to_string(plot_data::k_max_curves) +
                                                     " Theta values");
        }
    } catch (const CLI::ParseError& e) {
        const int shown = app.exit(e);
        return command_line{std::nullopt, shown == 0 ? exit_status::ok : exit_status::usage};
    }
    r.format = *output_format_named(format);
    r.digits = digits;
    r.output_path = output;
    r.plot_path = plot;
    return command_line{std::move(r), exit_status::ok};
}

} // namespace omnidir::table
