// Reading pairs from lines.
#include "table/input_rows.h"

#include <cerrno>
#include <cstring>

namespace omnidir::table {
namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

line_reader::line_reader(std::FILE* in) : in_(in), buffer_(k_block) {}

bool line_reader::fill() {
    if (at_end_)
        return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size())
        buffer_.resize(std::min(buffer_.size() * 2, k_line_limit + 1));
    const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, in_);
    end_ += got;
    if (got == 0) {
        at_end_ = true;
        if (std::ferror(in_))
            read_error_ = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

void line_reader::skip_rest_of_line() {
    for (;;) {
        const void* lf = std::memchr(buffer_.data() + begin_, '\n', end_ - begin_);
        if (lf != nullptr) {
            begin_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data()) + 1;
            return;
        }
        begin_ = end_ = 0;
        if (!fill())
            return;
    }
}

std::optional<std::string_view> line_reader::next() {
    cut_ = false;
    for (;;) {
        const char* from = buffer_.data() + begin_;
        const void* lf = std::memchr(from, '\n', end_ - begin_);
        std::size_t length = 0;
        if (lf != nullptr) {
            length = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
        } else if (end_ - begin_ > k_line_limit) {
            // Too long to hold: keep the limit's worth, pass over the rest of the line.
            held_.assign(from, k_line_limit);
            cut_ = true;
            ++line_number_;
            begin_ += k_line_limit;
            skip_rest_of_line();
            return std::string_view(held_);
        } else if (!fill()) {
            if (begin_ == end_ || read_error_ != 0)
                return std::nullopt;
            length = end_ - begin_; // the last line, without a line end
        } else {
            continue;
        }
        std::string_view line(buffer_.data() + begin_, length);
        begin_ += length + (lf != nullptr ? 1 : 0);
        if (lf == nullptr)
            begin_ = end_;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++line_number_;
        return line;
    }
}

input_row parse_row(std::string_view line, value_memo& memo) {
    input_row row;
    const std::size_t hash = line.find('#');
    line = trimmed(line.substr(0, hash));
    if (line.empty())
        return row;
    std::string_view fields[3];
    std::size_t n = 0;
    if (line.find(',') != std::string_view::npos) {
        for (;;) {
            const std::size_t comma = line.find(',');
            if (n < 3)
                fields[n] = trimmed(line.substr(0, comma));
            ++n;
            if (comma == std::string_view::npos)
                break;
            line.remove_prefix(comma + 1);
        }
    } else {
        while (!line.empty()) {
            std::size_t end = 0;
            while (end < line.size() && !blank(line[end]))
                ++end;
            if (n < 3)
                fields[n] = line.substr(0, end);
            ++n;
            line = trimmed(line.substr(end));
        }
    }
    std::optional<float> values[3];
    bool any_number = false;
    for (std::size_t i = 0; i < std::min<std::size_t>(n, 3); ++i) {
        values[i] = memo.value(fields[i]);
        any_number = any_number || values[i].has_value();
    }
    row.kind = any_number ? row_kind::not_a_pair : row_kind::no_number;
    if (n != 2) {
        row.reason = "expected two values, beamwidth and Theta, found " + std::to_string(n);
        return row;
    }
    for (std::size_t i = 0; i < 2; ++i) {
        if (!values[i]) {
            row.reason =
                fields[i].empty() ? std::string("an empty value") : not_a_value_reason(fields[i]);
            return row;
        }
    }
    row.kind = row_kind::pair;
    row.beamwidth = *values[0];
    row.theta = *values[1];
    row.beamwidth_text = fields[0];
    row.theta_text = fields[1];
    return row;
}

} // namespace omnidir::table
