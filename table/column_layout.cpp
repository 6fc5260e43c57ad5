// The columns of a file of pairs.
#include "table/column_layout.h"

#include <algorithm>

#include "table/header_columns.h"

namespace omnidir::table {
namespace {

// Settles from a file's first row which two columns hold the pair and which are passed through,
// then copies the passed-through texts row by row. choose() must run first: it fills the indexes
// and names and sizes the buffer that passed() overwrites for each row. Errors travel as text, and
// an empty string means success.
bool is_column_number(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

std::string column_layout::choose(const std::vector<std::string>& columns,
                                  const delimited_fields& first, bool header) {
    count_ = first.size();
    std::vector<std::string_view> names;
    for (std::size_t i = 0; header && i < count_; ++i)
        names.push_back(first[i]);
    if (header)
        header_names_ = listed_names(names);
    std::size_t chosen[2] = {0, 1};
    if (!columns.empty()) {
        if (std::string wrong = chosen_columns(columns, first, header, chosen); !wrong.empty())
            return wrong;
    } else if (header) {
        const header_pick p = columns_named(names);
        if (!p.wrong.empty())
            return p.wrong;
        chosen[0] = p.beamwidth;
        chosen[1] = p.theta;
    } else {
        // The list of passed-through columns stays empty on this path, so passed() then returns
        // null.
        pick_ = column_pick{}; // two values a row
        return std::string();
    }
    pick_ = column_pick{chosen[0], chosen[1], count_};
    // Every name in the output once: a passed-through name the output has already (the
    // tool's own directivity_db read back, a header naming two columns alike) is numbered.
    std::vector<std::string> taken = {"beamwidth_deg", "theta_deg", "directivity_db"};
    for (std::size_t i = 0; i < count_; ++i) {
        if (i == chosen[0] || i == chosen[1])
            continue;
        passed_columns_.push_back(i);
        const std::string name =
            header && !first[i].empty() ? std::string(first[i]) : "column_" + std::to_string(i + 1);
        // With beamwidth and Theta chosen elsewhere, a further column theta_deg becomes
        // theta_deg_2, or theta_deg_3 when that is taken too.
        std::string unique = name;
        for (int n = 2; std::find(taken.begin(), taken.end(), unique) != taken.end(); ++n)
            unique = name + "_" + std::to_string(n);
        taken.push_back(unique);
        names_.push_back(unique);
    }
    passed_.resize(passed_columns_.size());
    return std::string();
}

// The pointer leads to one buffer reused for every row, so its texts last until the next call. No
// index is checked against the row here.
const std::vector<std::string>* column_layout::passed(const delimited_fields& fields) {
    if (passed_columns_.empty())
        return nullptr;
    for (std::size_t k = 0; k < passed_columns_.size(); ++k)
        passed_[k].assign(fields[passed_columns_[k]]);
    return &passed_;
}

std::string column_layout::chosen_columns(const std::vector<std::string>& columns,
                                          const delimited_fields& first, bool header,
                                          std::size_t (&chosen)[2]) const {
    for (std::size_t k = 0; k < 2; ++k) {
        const std::string& wanted = columns[k];
        if (is_column_number(wanted)) {
            // std::stoul throws on overflow, so ten digits or more become 0 and are refused as
            // column 0 is; nine digits fit in 32 bits.
            const std::size_t number = wanted.size() > 9 ? 0 : std::stoul(wanted);
            if (number == 0 || number > count_)
                return "--columns: no column " + wanted + " in rows of " + std::to_string(count_) +
                       " columns";
            chosen[k] = number - 1;
            continue;
        }
        if (!header)
            return "--columns: the first row is no header, so '" + wanted + "' names nothing";
        // Of two columns with the same name the first is taken. A name of digits alone never gets
        // here.
        std::size_t i = 0;
        while (i < count_ && first[i] != wanted)
            ++i;
        if (i == count_)
            return "--columns: no column named '" + wanted + "' in the header";
        chosen[k] = i;
    }
    if (chosen[0] == chosen[1])
        return "--columns: the beamwidth and Theta are one column";
    return std::string();
}

} // namespace omnidir::table
