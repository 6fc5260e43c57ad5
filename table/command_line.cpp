// Command-line parsing with CLI11.
#include "table/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/process.h"
#include "table/messages.h"
#include "table/plot_drawing.h"
#include "table/plot_file.h"

namespace omnidir::table {
namespace {

// Turns argv into one table_request, or into an exit status when there is nothing to run. CLI11
// fills local variables and checks which options need or exclude each other; the code after
// app.parse() then settles the input source, converts the texts and checks what depends on several
// options at once. A bad value found there is thrown as CLI::ValidationError, so it ends in the
// same handler as CLI11's own errors, which prints the message and sets the status. Names that
// CLI11 has already held to a fixed list are converted last, after the try block.
constexpr std::size_t k_help_width = 80;       // what a terminal shows on one line
constexpr std::size_t k_help_name_column = 24; // the options' names, then their descriptions
constexpr std::string_view k_prefix = "omnidir-table: ";

// `text` broken at blanks into lines of at most `width` characters (a longer word stands alone).
std::string wrapped(std::string_view text, std::size_t width) {
    std::string out;
    std::size_t line = 0;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        // The 1 counts the blank before the word. At width 10, "abcd efghi" makes 4 + 1 + 5 = 10
        // and stays on one line; one letter more would break it. Nothing breaks while the line is
        // empty, so a word longer than the width does not leave an empty line before it.
        if (line > 0 && line + 1 + word.size() > width) {
            out += '\n';
            line = 0;
        } else if (line > 0) {
            out += ' ';
            ++line;
        }
        out += word;
        line += word.size();
        // The last word has no blank after it: npos + 1 would wrap round to 0, remove nothing and
        // keep the loop running for ever.
        text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    }
    return out;
}

// An option's description, wrapped beside the column of names: CLI11 indents each further line
// to that column itself.
std::string described(std::string_view text) {
    // 80 - 24 leaves 56 characters a line for the description.
    return wrapped(text, k_help_width - k_help_name_column);
}

// Every line of a usage error begins with the program's name, as every other message does.
std::string usage_message(const CLI::Error& e) {
    std::string out;
    std::string_view what = e.what();
    while (!what.empty()) {
        // The message is cut at its newlines before shown() gets each piece, so the line breaks in
        // the output are those added here. An empty message still gives the closing hint.
        const std::size_t end = what.find('\n');
        out += k_prefix;
        out += shown(what.substr(0, end));
        out += '\n';
        what.remove_prefix(end == std::string_view::npos ? what.size() : end + 1);
    }
    out += k_prefix;
    out += "try 'omnidir-table --help' for more information\n";
    return out;
}

// An axis's limits, A:B with A below B, both finite.
std::optional<axis_limits> limits_of(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    axis_limits l{};
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const auto lo = std::from_chars(begin, begin + colon, l.lo);
    const auto hi = std::from_chars(begin + colon + 1, end, l.hi);
    // from_chars stops at the first character it cannot use, so both ptr checks demand that a
    // number fills its whole side of the colon: "1:2x" and "1:2:3" fail on the second, ":5" on the
    // first. It also reads "inf" and "nan", which is why finiteness is checked apart. Equal limits
    // are refused with the reversed ones.
    if (lo.ec != std::errc() || lo.ptr != begin + colon || hi.ec != std::errc() || hi.ptr != end ||
        !std::isfinite(l.lo) || !std::isfinite(l.hi) || !(l.lo < l.hi))
        return std::nullopt;
    return l;
}

axis_limits limits_for(const std::string& text, const std::string& option) {
    const std::optional<axis_limits> l = limits_of(text);
    if (!l)
        throw CLI::ValidationError(option, "'" + text + "' is no A:B with A below B");
    // Ticks are laid out in doubles: a span past these has no round steps to show.
    if (const double span = l->hi - l->lo; !(span >= k_narrowest_span && span <= k_widest_span))
        throw CLI::ValidationError(option,
                                   "'" + text + "': B - A must lie between 1e-300 and 1e300");
    return *l;
}

// A list of columns, A,B[,C]: empty names are kept, for the caller to refuse.
std::vector<std::string> columns_of(const std::string& listed) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = listed.find(',', from);
        // Without a further comma the count is npos, which takes the rest of the text. A comma at
        // the very end therefore gives one more name, an empty one.
        out.push_back(listed.substr(from, comma == std::string::npos ? comma : comma - from));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    // One empty name empties the whole list: "a,,b" returns no columns at all, and the caller's
    // check for two or three names then refuses it.
    for (const std::string& c : out)
        if (c.empty())
            return {};
    return out;
}

// Turns the parser's own reason into a usage error under the option's name, so callers need no
// check of their own; it must be called inside the try block that catches it.
value_list values_of(const std::string& listed, const std::string& option) {
    std::string error;
    std::optional<value_list> l = value_list::parse(listed, error);
    if (!l)
        throw CLI::ValidationError(option, error);
    return std::move(*l);
}

} // namespace

command_line parse_command_line(int argc, char** argv) {
    CLI::App app{wrapped("Directivity of an omnidirectional pattern from its beamwidth and "
                         "pointing angle Theta, for many pairs at once: the dialog's numbers, bit "
                         "for bit.",
                         k_help_width),
                 "omnidir-table"};
    // This must be the width that described() subtracts: with a wider column here the wrapped
    // descriptions would run past 80 characters.
    app.get_formatter()->column_width(k_help_name_column);
    app.set_help_flag("-h,--help", "Print this help and exit");
    // Adjacent string literals are joined at compile time, so both macros must expand to string
    // literals.
    app.set_version_flag("--version",
                         "omnidir-table (omnidir) " OMNIDIR_VERSION "\n" OMNIDIR_COPYRIGHT "\n"
                         "License MIT: the MIT License <https://opensource.org/licenses/MIT>.\n"
                         "This is free software: you are free to change and "
                         "redistribute it.\n"
                         "There is NO WARRANTY, to the extent permitted by law.",
                         "Print the version and the licence and exit");

    // CLI11 keeps references to these variables and writes them during app.parse(), so they must
    // live at least until then. An option that is not given leaves the default set here, and the
    // code below relies on that for format, level, angles and digits.
    std::string beamwidth_arg, theta_arg, beamwidths, thetas, input, wanted, output, plot;
    std::string format = "csv", title, xlim, ylim;
    std::string pattern_file, level = "db", angles = "zenith", exact;
    std::vector<std::string> approximations;
    int digits = 2;
    bool quiet = false;
    // Each option shows the form of its value alone: which options go together is said in the
    // descriptions and checked after parsing.
    CLI::Option* pos_b = app.add_option("BEAMWIDTH", beamwidth_arg,
                                        described("A beamwidth in degrees, with THETA; or a list"))
                             ->option_text("LIST");
    CLI::Option* pos_t =
        app.add_option("THETA", theta_arg, described("A Theta in degrees; or a list"))
            ->option_text("LIST");
    CLI::Option* opt_b =
        app.add_option("-b,--beamwidth", beamwidths,
                       described("Beamwidths in degrees: values and ranges START:STOP[:STEP], "
                                 "comma-separated; every combination with --theta"))
            ->option_text("LIST");
    CLI::Option* opt_t =
        app.add_option("-t,--theta", thetas, described("Theta values in degrees, as above"))
            ->option_text("LIST");
    CLI::Option* opt_i =
        app.add_option("-i,--input", input,
                       described("Pairs from FILE, or standard input for -: one a line, comma-, "
                                 "semicolon-, tab- or blank-separated, # comment lines, a header "
                                 "line naming the columns allowed; or the dialog's log"))
            ->option_text("FILE|-");
    CLI::Option* opt_inv = app.add_option("--inverse", wanted,
                                          described("The beamwidth whose estimate is D dB at each "
                                                    "--theta, below the formula's minimum near "
                                                    "185.185 degrees"))
                               ->option_text("D");
    CLI::Option* opt_pattern =
        app.add_option("--pattern", pattern_file,
                       described("One row from a measured pattern in FILE (- for standard "
                                 "input): angle and level a line (an elevation cut), or theta, "
                                 "phi and level (a grid); its peak, beamwidth, exact directivity "
                                 "and the estimate's error"))
            ->option_text("FILE|-");
    CLI::Option* opt_level =
        app.add_option("--level", level,
                       described("The pattern's levels: db (the default) or linear power"))
            ->check(CLI::IsMember({"db", "linear"}))
            ->option_text("SCALE");
    CLI::Option* opt_angles =
        app.add_option("--angles", angles,
                       described("The pattern's angles: zenith, from the axis 0 to 180 (the "
                                 "default), or elevation, -90 to 90"))
            ->check(CLI::IsMember({"zenith", "elevation"}))
            ->option_text("FROM");
    CLI::Option* opt_exact =
        app.add_option("--exact", exact,
                       described("Add the exact directivity of a pattern family with the row's "
                                 "beamwidth and Theta, and the estimate's error: sin-n, gaussian "
                                 "or line"))
            ->check(CLI::IsMember({"sin-n", "gaussian", "line"}))
            ->option_text("FAMILY");
    // The option may be given several times, and each name is checked against the list by itself.
    // The list must agree with approximation_named(), whose result is used below without a test.
    app.add_option("--approximation", approximations,
                   described("Add another estimate's column: formula-101.5, square-root, "
                             "uniform-band or pencil-beam (repeatable)"))
        ->check(CLI::IsMember({"formula-101.5", "square-root", "uniform-band", "pencil-beam"}))
        ->option_text("NAME");
    // needs() refuses an option given without the other one. excludes() refuses the two together
    // and works in both directions, so each pair is stated once.
    opt_level->needs(opt_pattern);
    opt_angles->needs(opt_pattern);
    opt_pattern->excludes(opt_exact);
    // How a file's lines are read.
    std::string split, columns;
    bool decimal_comma = false;
    // There is no IsMember() on this one: delimiter_named() also takes the characters themselves,
    // such as ; for semicolon, and the check after parsing words its own message.
    CLI::Option* opt_split =
        app.add_option("--delimiter", split,
                       described("comma, semicolon, tab or blanks: every line split at it (found "
                                 "in the first line when not given)"))
            ->option_text("D");
    CLI::Option* opt_comma =
        app.add_flag("--decimal-comma", decimal_comma,
                     described("Numbers with a decimal comma (1,5): the delimiter is then no "
                               "comma"));
    std::string encoding, output_split;
    bool output_decimal_comma = false;
    CLI::Option* opt_encoding =
        app.add_option("--encoding", encoding,
                       described("The input's text: utf-8 (the default, a byte-order mark "
                                 "allowed), latin1 or cp1252, converted to UTF-8"))
            ->option_text("E");
    // Kept as one text for now, because how many names it must hold depends on the source: two for
    // pairs, two or three for a pattern.
    CLI::Option* opt_columns =
        app.add_option("--columns", columns,
                       described("The beamwidth and Theta columns, by header name or number "
                                 "from 1 (by default those the header names); the other columns "
                                 "are passed through. With --pattern: angle and level, or theta, "
                                 "phi and level"))
            ->option_text("B,T");
    app.add_option("-f,--format", format, described("csv (the default), tsv, table or json"))
        ->check(CLI::IsMember({"csv", "tsv", "table", "json"}))
        ->option_text("FORMAT");
    CLI::Option* opt_output_split =
        app.add_option("--output-delimiter", output_split,
                       described("The CSV's delimiter: comma (the default), semicolon or tab"))
            ->option_text("D");
    CLI::Option* opt_output_comma = app.add_flag(
        "--output-decimal-comma", output_decimal_comma,
        described("Every number with a decimal comma (5,64), as a spreadsheet in a German "
                  "locale reads it, with --output-delimiter semicolon"));
    // The range check runs within app.parse(), so digits lies from 0 to k_max_digits when it is
    // copied into the request.
    app.add_option("-d,--digits", digits, described("Decimals of every number, 0 to 9 (default 2)"))
        ->check(CLI::Range(0, k_max_digits))
        ->option_text("N");
    app.add_option("-o,--output", output,
                   described("Write the rows to FILE (- for standard output), replaced only "
                             "when the whole run succeeded"))
        ->option_text("FILE");
    app.add_flag("-q,--quiet", quiet,
                 described("No warnings about rows (errors are still reported)"));
    CLI::Option* opt_plot =
        app.add_option("--plot", plot,
                       described("Also plot the estimate against beamwidth, one curve per "
                                 "Theta, into FILE (- for standard output): SVG, PNG or PDF by "
                                 "its extension"))
            ->option_text("FILE");
    CLI::Option* opt_title =
        app.add_option("--title", title, described("The plot's title"))->option_text("TEXT");
    CLI::Option* opt_xlim =
        app.add_option("--xlim", xlim, described("The plot's beamwidths from A to B degrees"))
            ->option_text("A:B");
    CLI::Option* opt_ylim =
        app.add_option("--ylim", ylim, described("The plot's directivities from A to B dB"))
            ->option_text("A:B");
    opt_title->needs(opt_plot);
    opt_xlim->needs(opt_plot);
    opt_ylim->needs(opt_plot);

    // The ways to give input are two positionals, --beamwidth with --theta, --input, --inverse
    // with --theta, and --pattern. These rules keep them apart, so the chain of branches after
    // parsing can test one option of each and its order does not decide between them.
    pos_b->excludes(opt_b)->excludes(opt_t)->excludes(opt_i)->excludes(opt_inv);
    pos_t->excludes(opt_b)->excludes(opt_t)->excludes(opt_i)->excludes(opt_inv);
    // The need goes one way: --theta does not ask for --beamwidth in return, since --inverse takes
    // --theta without any beamwidths.
    opt_b->needs(opt_t);
    opt_i->excludes(opt_b)->excludes(opt_t)->excludes(opt_inv);
    opt_inv->excludes(opt_b)->needs(opt_t)->excludes(opt_plot);
    opt_pattern->excludes(pos_b)
        ->excludes(pos_t)
        ->excludes(opt_b)
        ->excludes(opt_t)
        ->excludes(opt_i)
        ->excludes(opt_inv)
        ->excludes(opt_plot);
    app.footer(wrapped("Exit status: 0 when every row was written, 1 when a row failed (each "
                       "failure is reported on standard error), 2 for a usage error.",
                       k_help_width));

    table_request r;
    try {
        app.parse(argc, argv);
        // CLI11 fills positionals in order, so a single value counts as BEAMWIDTH and leaves THETA
        // at 0. needs() is not used for the pair; the unequal counts show it here.
        if (pos_b->count() != pos_t->count())
            throw CLI::ValidationError("BEAMWIDTH THETA", "give both, or neither");
        // This branch and the next leave the source as table_request sets it; the later ones each
        // name theirs.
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
            // The number is checked here, and the request carries it together with the text as
            // typed.
            const std::optional<float> v = dialog_value(wanted);
            if (!v)
                throw CLI::ValidationError("--inverse", not_a_value_reason(wanted));
            r.wanted = typed_value{wanted, *v};
            r.thetas = values_of(thetas, "--theta");
        } else if (opt_pattern->count() > 0) {
            r.source = input_source::pattern;
            r.pattern_path = pattern_file;
            // IsMember() has already refused other names, so whatever is not linear is db, the
            // default included. The same holds for elevation and zenith below.
            r.pattern_levels = level == "linear" ? level_scale::linear : level_scale::db;
            r.pattern_angles =
                angles == "elevation" ? angle_convention::elevation : angle_convention::zenith;
        } else if (!platform::is_terminal(platform::k_stdin)) {
            // A filter: `... | omnidir-table` reads the pairs from the pipe.
            r.source = input_source::file;
            r.input_path = "-";
        } else {
            throw CLI::ValidationError("no pairs: give BEAMWIDTH THETA, --beamwidth with "
                                       "--theta, --input, or --inverse with --theta");
        }
        if (!plot.empty()) {
            const std::optional<plot_format> f = plot_format_for(plot);
            if (!f)
                throw CLI::ValidationError("--plot", plot + ": the format goes by the extension, "
                                                            ".svg, .png or .pdf");
            r.plot_as = *f;
            // SOURCE_DATE_EPOCH is the common convention for giving generated files a fixed date,
            // so that equal runs can give equal bytes. It is consulted for a PDF alone; a
            // malformed value does not stop an SVG or PNG plot.
            if (r.plot_as == plot_format::pdf) {
                const char* epoch = platform::environment("SOURCE_DATE_EPOCH");
                const std::optional<std::string> date = pdf_creation_date(epoch);
                if (!date)
                    throw CLI::ValidationError("SOURCE_DATE_EPOCH",
                                               "'" + std::string(epoch) +
                                                   "' is no count of seconds since 1970 up to "
                                                   "the year 9999");
                r.plot.pdf_creation_date = *date;
            }
        }
        // The count tells a title that was given from one left out, so an empty title goes through
        // the check as well.
        if (opt_title->count() > 0) {
            if (!plot_text(title))
                throw CLI::ValidationError("--title", "the title is not printable UTF-8 text");
            r.plot.title = title;
        }
        if (opt_xlim->count() > 0)
            r.plot.beamwidths = limits_for(xlim, "--xlim");
        if (opt_ylim->count() > 0)
            r.plot.directivities = limits_for(ylim, "--ylim");
        // These checks wait until the source is settled and are not written as needs(opt_i),
        // because a pipe without --input is a file source too: "... | omnidir-table --columns 2,1"
        // is accepted.
        const bool file_read = r.source == input_source::file || r.source == input_source::pattern;
        if (!file_read && (opt_split->count() + opt_comma->count() + opt_columns->count()) > 0)
            throw CLI::ValidationError("--delimiter, --decimal-comma and --columns read a file: "
                                       "give them with --input or --pattern");
        // Narrower than the check above: a pattern file is refused here as well, since the
        // encoding applies to pairs alone.
        if (r.source != input_source::file && opt_encoding->count() > 0)
            throw CLI::ValidationError("--encoding", "the text of a file of pairs: give it with "
                                                     "--input");
        if (opt_encoding->count() > 0) {
            const std::optional<text_encoding> e = text_encoding_named(encoding);
            if (!e)
                throw CLI::ValidationError("--encoding",
                                           "'" + encoding + "': give utf-8, latin1 or cp1252");
            r.encoding = *e;
        }
        if (opt_output_split->count() > 0) {
            const std::optional<delimiter> d = delimiter_named(output_split);
            // delimiter_named() serves the input side too and knows blanks, which is no choice for
            // the output, so that name is refused together with the unknown ones.
            if (!d || *d == delimiter::blanks)
                throw CLI::ValidationError("--output-delimiter",
                                           "'" + output_split + "': give comma, semicolon or tab");
            if (format != "csv")
                throw CLI::ValidationError("--output-delimiter", "the delimiter of CSV: give it "
                                                                 "with --format csv");
            // Blanks is ruled out above, so what is neither semicolon nor tab is the comma.
            r.style.delimiter = *d == delimiter::semicolon ? ';'
                                : *d == delimiter::tab     ? '\t'
                                                           : ',';
        }
        if (opt_output_comma->count() > 0 && format == "json")
            throw CLI::ValidationError("--output-decimal-comma",
                                       "a JSON number has a decimal point: give it with --format "
                                       "csv, tsv or table");
        r.style.decimal_comma = output_decimal_comma;
        // Without the option r.split is left as it was, so a given delimiter can be told from one
        // still to be found in the file.
        if (opt_split->count() > 0) {
            r.split = delimiter_named(split);
            if (!r.split)
                throw CLI::ValidationError("--delimiter", "'" + split +
                                                              "': give comma, semicolon, tab "
                                                              "or blanks");
        }
        // An optional without a value never equals comma, so this refuses only a comma asked for
        // by name or character. It must follow the conversion of --delimiter above.
        if (decimal_comma && r.split == delimiter::comma)
            throw CLI::ValidationError("--delimiter", "with --decimal-comma the comma is the "
                                                      "decimal mark, not the delimiter");
        r.decimal_comma = decimal_comma;
        if (opt_columns->count() > 0 && r.source == input_source::pattern) {
            r.columns = columns_of(columns);
            if (r.columns.size() != 2 && r.columns.size() != 3)
                throw CLI::ValidationError("--columns", "give two columns for a cut, A,L, or "
                                                        "three for a grid, T,P,L");
        } else if (opt_columns->count() > 0) {
            // Exactly one comma with text on both sides: "a,b" passes, while "a", ",b", "a," and
            // "a,b,c" are refused. The list thus holds two names, as column_layout expects of one
            // that is not empty.
            const std::size_t comma = columns.find(',');
            if (comma == std::string::npos || columns.find(',', comma + 1) != std::string::npos ||
                comma == 0 || comma + 1 == columns.size())
                throw CLI::ValidationError("--columns", "give two columns, B,T");
            r.columns = {columns.substr(0, comma), columns.substr(comma + 1)};
        }
        // Only with values from the command line is the number of Thetas known at this point. A
        // file's pairs are not read yet, and --inverse and --pattern exclude --plot.
        if (!plot.empty() && r.source == input_source::values &&
            r.thetas.size() > plot_data::k_max_curves) {
            throw CLI::ValidationError("--plot", "a plot takes at most " +
                                                     std::to_string(plot_data::k_max_curves) +
                                                     " Theta values");
        }
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version by exception as well, with exit code 0, and
        // app.exit() prints their text.
        if (e.get_exit_code() == 0) { // --help or --version, on standard output
            app.exit(e);
            return command_line{std::nullopt, exit_status::ok};
        }
        std::fputs(usage_message(e).c_str(), stderr);
        return command_line{std::nullopt, exit_status::usage};
    }
    // From here on nothing is caught: a usage error thrown below would leave the function, so
    // every check that can fail belongs in the try block.
    if (!exact.empty())
        r.compare.exact = pattern_family_named(exact);
    for (const std::string& name : approximations) {
        // Dereferenced without a test because IsMember() let only listed names through. A name
        // added to that list must be known to approximation_named() too, or this reads an empty
        // optional.
        const approximation a = *approximation_named(name);
        bool seen = false;
        // A repeated name gives one entry, at the place where it came first: square-root,
        // uniform-band, square-root becomes square-root, uniform-band.
        for (const approximation b : r.compare.approximations)
            seen = seen || a == b;
        if (!seen)
            r.compare.approximations.push_back(a);
    }
    // The same reliance on IsMember() as above, and the default csv must be a name that
    // output_format_named() knows.
    r.format = *output_format_named(format);
    r.digits = digits;
    r.quiet = quiet;
    r.output_path = output;
    r.plot_path = plot;
    return command_line{std::move(r), exit_status::ok};
}

} // namespace omnidir::table
