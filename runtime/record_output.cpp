// Record and line output.
#include "runtime/record_output.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "runtime/input_records.h"
#include "runtime/line_feed_table.h"
#include "runtime/run_lock.h"
#include "runtime/unit_block.h"

namespace omnidir {
namespace {

constexpr char k_cr = '\r';
constexpr char k_lf = '\n';
constexpr std::size_t k_min_growth = 512;

bool resize_buffer(unit_block& u, std::size_t size) {
    try {
        if (u.buffer.size() < size)
            u.buffer.resize(size, ' ');
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

status write_or_fail(unit_block& u, const char* bytes, std::size_t count) {
    if (for__write_output(&u, bytes, count) < 0)
        return status::write_error;
    return status::ok;
}

// A console record: the line-control character k is replaced by an owed line feed, kept when
// the cursor is mid-line, or dropped; an ordinary record ends with CR and owes its LF.
status put_console(unit_block& u, bool prompt) {
    line_feed_entry* e = u.lf;
    const std::size_t start = u.record_start;
    // An empty record counts as a record whose line-control character is a blank.
    const std::size_t end = std::max(u.high_water, start + 1);
    if (u.high_water <= start)
        u.buffer[start] = ' ';
    std::size_t from = start + 1;
    if (e != nullptr && e->mid_line) {
        from = start;
    } else if (e != nullptr && e->owes_line_feed()) {
        u.buffer[start] = k_lf;
        from = start;
    }
    std::size_t to = end;
    if (!prompt)
        u.buffer[to++] = k_cr;
    if (auto s = write_or_fail(u, u.buffer.data() + from, to - from); failed(s))
        return s;
    if (e != nullptr) {
        e->clear_line_feed();
        if (prompt) {
            e->mid_line = true;
        } else {
            e->line_feed_owed = true;
            e->line_feed_owner = &u;
            e->mid_line = false;
        }
    }
    return status::ok;
}

status put_list(unit_block& u) {
    line_feed_entry* e = u.lf;
    if (e != nullptr && e->owes_line_feed()) {
        if (auto s = write_or_fail(u, &k_lf, 1); failed(s))
            return s;
        e->clear_line_feed();
    }
    std::size_t to = u.high_water;
    if (u.rtype == record_type::stream_lf) {
        u.buffer[to++] = k_cr;
        u.buffer[to++] = k_lf;
    }
    return write_or_fail(u, u.buffer.data() + u.record_start, to - u.record_start);
}

} // namespace

std::ptrdiff_t for__write_output(unit_block* u, const char* bytes, std::size_t count) {
    const platform::handle h = u != nullptr ? u->h : platform::k_stdout;
    platform::io_result r{};
    if (u != nullptr && u->disk_file) {
        // Subtle: a disk file waits for no other party, so its record is written whole (or
        // taken back) with the run lock kept; a console event ending the run between two parts
        // of a short write would leave the file ending inside the record.
        r = platform::write_all(h, bytes, count);
        if (r.bytes < 0 && r.partial > 0) {
            // Part of the record went out (a full disk, the file-size limit): it is taken back,
            // so that the file holds whole records only. The write's own failure is reported.
            platform::cut_back(h, r.partial);
        }
    } else {
        if (u == nullptr || u->writes_may_wait)
            note_wait_outside_reads();
        const blocking_call wait;
        r = platform::write_all(h, bytes, count);
    }
    if (r.bytes < 0) {
        give_way_to_hang_up(h);
        if (u != nullptr)
            u->last_os_error = r.error;
        return -1;
    }
    return r.bytes;
}

bool enlarge_record_buffer(unit_block& u, std::size_t size) {
    return resize_buffer(u, size);
}

status extend_record(unit_block& u, std::size_t needed) {
    if (u.position + needed <= u.record_end)
        return status::ok;
    if (!u.extendable)
        return status::output_overflows_record;
    const std::size_t missing = u.position + needed - u.record_end;
    const std::size_t by = std::max({missing, k_min_growth, u.record_length / 8});
    const std::size_t old_end = u.record_end;
    if (!resize_buffer(u, old_end + by + k_terminator_room))
        return status::output_overflows_record;
    u.record_end = old_end + by;
    u.record_length += by;
    return status::ok;
}

status for__put_sf(unit_block& u) {
    if (u.truncate_after_write) {
        // Subtle: the file is cut where this record begins, just before it goes out: the same
        // file as a cut after it, but a cut that fails leaves the old file whole instead of the
        // new record in front of the old one's tail.
        if (int err = platform::truncate_here(u.h); err != 0) {
            u.last_os_error = err;
            return status::write_error;
        }
        u.truncate_after_write = false;
    }
    const bool prompt = u.lf != nullptr && u.lf->pending && u.lf->pending_owner == &u;
    return u.cc == carriage_control::console ? put_console(u, prompt) : put_list(u);
}

status flush_pending(unit_block& taker) {
    line_feed_entry* e = taker.lf;
    if (e == nullptr || !e->pending || e->pending_owner == nullptr)
        return status::ok;
    unit_block& owner = *e->pending_owner;
    status s = for__put_sf(owner);
    e->pending = false;
    e->pending_owner = nullptr;
    if (failed(s))
        return s;
    owner.record_count += 1;
    return status::ok;
}

} // namespace omnidir
