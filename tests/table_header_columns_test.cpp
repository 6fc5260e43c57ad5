// The beamwidth and Theta columns a header names, and the headers that name them not clearly
// enough to be read.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "table/column_layout.h"
#include "table/header_columns.h"

namespace omnidir::table {
namespace {

// Names match as whole words: letter case, outer blanks, a hyphen, an underscore, brackets or a
// line feed do not matter, yet "beam", "thetas" and "bwdeg" stay other. A new spelling needs a row
// here with the role it should get.
TEST(HeaderColumns, NamesInAnyCaseWithOrWithoutAUnitOfDegrees) {
    struct {
        const char* name;
        column_role role;
        // True for a bare name as well, since a missing unit counts as degrees; the rad and mrad
        // rows expect false. In the rows with role other the value is only filler.
        bool degrees;
    } const cases[] = {
        {"beamwidth", column_role::beamwidth, true},
        {"BW", column_role::beamwidth, true},
        {"HPBW", column_role::beamwidth, true},
        {"beamwidth_deg", column_role::beamwidth, true},
        {"Beamwidth (deg)", column_role::beamwidth, true},
        {"Beam width [degrees]", column_role::beamwidth, true},
        {" beam-width ", column_role::beamwidth, true},
        {"Beamwidth\n(deg)", column_role::beamwidth, true}, // a spreadsheet's two-line cell
        {"theta", column_role::theta, true},
        {"Theta_deg", column_role::theta, true},
        {"Pointing", column_role::theta, true},
        {"pointing angle (deg)", column_role::theta, true},
        {"theta\xC2\xB0", column_role::theta, true},
        {"\xCE\xB8 (deg)", column_role::theta, true},
        {"theta (rad)", column_role::theta, false},
        {"theta_rad", column_role::theta, false},
        {"bw [mrad]", column_role::beamwidth, false},
        {"directivity_db", column_role::other, true},
        {"beam", column_role::other, true},
        {"thetas", column_role::other, true},
        {"bwdeg", column_role::other, true}, // a unit is a word of its own
        {"", column_role::other, true},
    };
    for (const auto& c : cases) {
        const header_name h = read_header_name(c.name);
        EXPECT_EQ(h.role, c.role) << c.name;
        // A column that is neither input has no unit worth checking, so its flag is not compared.
        if (h.role != column_role::other) {
            EXPECT_EQ(h.degrees, c.degrees) << c.name;
        }
    }
}

// The number of columns decides how much may be inferred. With two, "pointing" is Theta and so
// "width" must be the beamwidth, giving 1 and 0; with three, "bw", "note" and "gain" leave two
// candidates for Theta, and the header is refused.
TEST(HeaderColumns, WhichColumnsAHeaderNames) {
    using names = std::vector<std::string_view>;
    struct {
        names header;
        // Both indexes count from 0. In rows that expect a message they are placeholders.
        std::size_t beamwidth;
        std::size_t theta;
        // Empty when the header is accepted, otherwise the whole message, wording and quoted names
        // included.
        const char* wrong;
    } const cases[] = {
        {{"theta", "beamwidth"}, 1, 0, ""},
        {{"id", "Theta (deg)", "note", "HPBW"}, 3, 1, ""},
        {{"beamwidth_deg", "theta_deg", "directivity_db"}, 0, 1, ""}, // the tool's own output
        // Two columns: by position when neither is named, or one twice; one named makes the other
        // the other.
        {{"x", "y"}, 0, 1, ""},
        {{"bw", "hpbw"}, 0, 1, ""},
        {{"pointing", "width"}, 1, 0, ""},
        {{"gain", "bw"}, 1, 0, ""},
        {{"x", "y", "z"},
         0,
         0,
         "the header names no beamwidth and no Theta column: give them with --columns B,T (the "
         "header's names are 'x', 'y' and 'z')"},
        {{"bw", "note", "gain"},
         0,
         0,
         "the header names no Theta column: give them with --columns B,T (the header's names are "
         "'bw', 'note' and 'gain')"},
        {{"bw", "hpbw", "theta"},
         0,
         0,
         "the header names more than one beamwidth column: give them with --columns B,T (the "
         "header's names are 'bw', 'hpbw' and 'theta')"},
        {{"pairs"},
         0,
         0,
         "the header names no beamwidth and no Theta column: give them with --columns B,T (the "
         "header's names are 'pairs')"},
        {{"bw", "theta (rad)"},
         0,
         0,
         "the header's 'theta (rad)' is not in degrees, which omnidir-table reads"},
    };
    for (const auto& c : cases) {
        const header_pick p = columns_named(c.header);
        EXPECT_EQ(p.wrong, c.wrong) << listed_names(c.header);
        // The indexes mean something only when the pick succeeded.
        if (*c.wrong == '\0') {
            EXPECT_EQ(p.beamwidth, c.beamwidth) << listed_names(c.header);
            EXPECT_EQ(p.theta, c.theta) << listed_names(c.header);
        }
    }
}

// Every name in the output once: the passed-through names the output has already are numbered.
TEST(ColumnLayout, PassedThroughNamesAreTheHeadersEachOnce) {
    delimited_fields header;
    std::string reason;
    // Seven fields, the sixth of them empty. A failed split ends the test here, as all that
    // follows relies on these fields.
    ASSERT_TRUE(header.split("note;bw;directivity_db;note;theta_deg;;directivity_db_2",
                             split_rule{delimiter::semicolon, false, false}, reason));
    column_layout layout;
    // With no columns given, the choice falls to the header's names; an empty result means
    // success.
    EXPECT_EQ(layout.choose({}, header, true), "");
    EXPECT_EQ(layout.pick().beamwidth, 1u);
    EXPECT_EQ(layout.pick().theta, 4u);
    EXPECT_EQ(layout.pick().count, 7u);
    // The two input columns, bw and theta_deg, drop out. The header's directivity_db becomes
    // directivity_db_2, so its own directivity_db_2 must move on to directivity_db_2_2; the second
    // note becomes note_2, and the empty name takes its position counted from 1, column_6.
    EXPECT_EQ(layout.names(), (std::vector<std::string>{"note", "directivity_db_2", "note_2",
                                                        "column_6", "directivity_db_2_2"}));
    // Chosen by --columns, by name and by number.
    column_layout by_option;
    // A number given as an option counts from 1, so "5" is index 4, theta_deg.
    EXPECT_EQ(by_option.choose({"bw", "5"}, header, true), "");
    EXPECT_EQ(by_option.pick().theta, 4u);
    column_layout wrong;
    // Names given as options must match the header's letter case: 'Bw' does not find bw, though
    // header detection ignores case.
    EXPECT_EQ(wrong.choose({"Bw", "theta_deg"}, header, true),
              "--columns: no column named 'Bw' in the header");
}

} // namespace
} // namespace omnidir::table
