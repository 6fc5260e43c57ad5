// Input records.
#include "runtime/input_records.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/os.h"
#include "platform/process.h"
#include "runtime/line_feed_table.h"
#include "runtime/record_output.h"
#include "runtime/run_lock.h"
#include "runtime/unit_block.h"

namespace omnidir {
namespace {

constexpr char k_lf = '\n';
constexpr char k_cr = '\r';
constexpr char k_ctrl_z = 0x1A;

enum class read_mode : std::uint8_t {
    one_byte,     // standard input that cannot be peeked: never consume beyond the line
    whole_buffer, // the console and named files
    blocks,       // standard input from a regular file: blocks, offset kept per record
    peek,         // standard input from a pipe: look first, then take up to the line end
};

// Standard input from a regular file is shared by every block that reads it (unit 5 and the
// blank-name prompt's own): one offset for all, and read-ahead kept only by the last reader.
// The offset is cached for that reader alone, and only while it stays connected: a block is
// known by its address, which a later block may reuse once this one is gone.
std::int64_t g_stdin_consumed = 0;      // offset just after the last record taken
std::uintptr_t g_last_block_reader = 0; // the block that took it; 0 for none

// What waits in the standard input pipe, as last peeked at and not yet taken: the bytes of
// g_peeked from g_peek_begin to g_peek_end come next, in this order. A pipe holds 64 KiB unless
// its owner enlarged it, and one look sees no more than the private pipe holds.
constexpr std::size_t k_peek_size = 64 * 1024;
std::vector<char> g_peeked;
std::size_t g_peek_begin = 0;
std::size_t g_peek_end = 0;
bool g_peek_usable = false; // cleared for good by a failed peek
// Another reader of the same pipe may take bytes between two of this run's reads, and a read
// sized by a view gone stale would take more than the line it needs: bytes a later reader was
// owed, lost when the run ends. Between two reads that follow each other at once the window is
// as short as any block reader's, and nothing narrows it; but a run held up in between (its
// output a full pipe, a terminal that is not read) leaves it open for as long as it waits, and
// another reader of the pipe is then sure to come through it. So once something that can wait
// has run since the look, the view is trusted only while the pipe holds exactly what this run's
// own reads have left of the count it held at the look (-1: not known, never trusted). A count
// that differs means another reader, or a writer, has been at the pipe since: look again.
std::int64_t g_pipe_left = -1;
bool g_waited_since_look = false;

read_mode mode_of(const unit_block& u) {
    if (u.h != platform::k_stdin || !u.standard_handle || u.character_device)
        return read_mode::whole_buffer;
    if (u.block_reads)
        return read_mode::blocks;
    return u.peek_reads && g_peek_usable ? read_mode::peek : read_mode::one_byte;
}

bool can_peek_standard_input() {
    // The view is only a copy of what the pipe still holds: starting it afresh loses nothing.
    g_peek_begin = g_peek_end = 0;
    g_pipe_left = -1;
    g_waited_since_look = false;
    try {
        g_peeked.resize(k_peek_size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    g_peek_usable = platform::start_peeking(platform::k_stdin) == 0;
    return g_peek_usable;
}

// Doubles the buffer in place: the part not yet read into takes no memory until it is.
bool grow(unit_block& u) {
    if (!u.buffer.grow_unfilled(std::max<std::size_t>(u.buffer.size() * 2, k_input_buffer_start)))
        return false;
    u.record_length = u.buffer.size();
    return true;
}

// The record ends at `lf`; whatever follows in the buffer up to `filled` is read-ahead.
void take_record(unit_block& u, std::size_t start, std::size_t lf, std::size_t filled) {
    u.position = start;
    u.record_end = lf;
    u.next_record = lf + 1;
    u.read_ahead = filled > lf + 1 ? filled - (lf + 1) : 0;
}

// Whether the view still shows what waits in the pipe: nothing has waited since the look, or the
// pipe holds the count this run's reads have left it (and is then trusted until the next wait).
bool view_current(platform::handle h) {
    if (!g_waited_since_look) [[likely]]
        return true;
    const platform::io_result waiting = platform::bytes_waiting(h);
    if (g_pipe_left < 0 || waiting.bytes != g_pipe_left)
        return false;
    g_waited_since_look = false;
    return true;
}

// The size of the next read from the standard input pipe: up to and including the first line end
// in a view known to be current, else all that is in view, which belongs to the line in any case.
// Peeks first when nothing is in view, or when the view may be stale; 0 at the end of input, 1
// after a failed peek (the one-byte path from then).
std::size_t peeked_read_size(unit_block& u, std::size_t room, status& end) {
    if (!g_peek_usable)
        return 1;
    if (g_peek_begin != g_peek_end && !view_current(u.h))
        g_peek_begin = g_peek_end; // a copy only: looking again loses nothing
    if (g_peek_begin == g_peek_end) {
        platform::io_result r{};
        {
            blocking_call wait;
            r = platform::peek_pipe(u.h, g_peeked.data(), g_peeked.size());
        }
        if (r.bytes < 0) {
            g_peek_usable = false; // nothing was taken: the pipe is read a byte at a time instead
            return 1;
        }
        if (r.bytes == 0) {
            end = status::end_of_file;
            return 0;
        }
        g_peek_begin = 0;
        g_peek_end = static_cast<std::size_t>(r.bytes);
        g_waited_since_look = false;
        // Subtle: asked after the look, so a writer that added bytes in between is counted; a
        // reader that took some in between makes the next count differ all the same.
        const platform::io_result waiting = platform::bytes_waiting(u.h);
        g_pipe_left = waiting.bytes >= r.bytes ? waiting.bytes : -1;
    }
    const char* from = g_peeked.data() + g_peek_begin;
    std::size_t n = g_peek_end - g_peek_begin;
    if (const void* p = std::memchr(from, k_lf, n); p != nullptr)
        n = static_cast<std::size_t>(static_cast<const char*>(p) - from) + 1;
    return std::min(n, room);
}

// Bytes just read from the standard input pipe leave the view; bytes other than the ones seen
// mean that another reader took some in between, and the view is no longer what waits.
void taken_from_view(const char* bytes, std::size_t n) {
    if (g_pipe_left >= 0)
        g_pipe_left = g_pipe_left >= static_cast<std::int64_t>(n)
                          ? g_pipe_left - static_cast<std::int64_t>(n)
                          : -1;
    const std::size_t seen = std::min(n, g_peek_end - g_peek_begin);
    if (seen == n && std::memcmp(bytes, g_peeked.data() + g_peek_begin, n) == 0)
        g_peek_begin += n;
    else
        g_peek_begin = g_peek_end;
}

status read_more(unit_block& u, std::size_t& filled, read_mode mode, bool& short_read) {
    if (filled == u.buffer.size() && !grow(u))
        return status::input_record_too_long;
    std::size_t want = u.buffer.size() - filled;
    if (mode == read_mode::one_byte) {
        want = 1;
    } else if (mode == read_mode::peek) {
        status end = status::ok;
        want = peeked_read_size(u, want, end);
        if (want == 0)
            return end;
        mode = g_peek_usable ? mode : read_mode::one_byte;
    }
    platform::io_result r{};
    {
        blocking_call wait;
        r = platform::read_some(u.h, u.buffer.data() + filled, want);
    }
    if (r.bytes <= 0 && u.character_device)
        give_way_to_hang_up(u.h);
    if (mode == read_mode::peek && r.bytes > 0)
        taken_from_view(u.buffer.data() + filled, static_cast<std::size_t>(r.bytes));
    if (r.bytes < 0) {
        u.last_os_error = r.error;
        // A reader that has gone from the other end of standard input is its end.
        if (u.h == platform::k_stdin && platform::is_broken_pipe(r.error))
            return status::end_of_file;
        return status::read_error;
    }
    filled += static_cast<std::size_t>(r.bytes);
    short_read = static_cast<std::size_t>(r.bytes) < want;
    return r.bytes == 0 ? status::end_of_file : status::ok;
}

// The record ends at `lf`: it becomes the current one, without its terminator, and the shared
// offset of standard input read in blocks is put just after it.
status finish_record(unit_block& u, read_mode mode, std::size_t start, std::size_t lf,
                     std::size_t filled, bool synthetic) {
    take_record(u, start, lf, filled);
    if (mode == read_mode::blocks) {
        // Everyone sharing the file offset sees it just after this record, as if it had been
        // read byte by byte.
        g_stdin_consumed += static_cast<std::int64_t>(u.next_record - start - (synthetic ? 1 : 0));
        int err = 0;
        if (platform::seek(u.h, g_stdin_consumed, platform::seek_from::start, &err) < 0) {
            u.last_os_error = err;
            return status::read_error;
        }
    }
    u.record_in_buffer = true;
    u.pad_count = 0;
    if (u.record_end > u.position && u.buffer[u.record_end - 1] == k_cr)
        u.record_end -= 1;
    if (u.record_end - u.position == 1 && u.buffer[u.position] == k_ctrl_z) {
        u.record_count += 1;
        return status::end_of_file;
    }
    return status::ok;
}

[[gnu::noinline]] status get_record_in_full(unit_block& u) {
    line_feed_entry* e = u.lf;
    if (u.formatted && e != nullptr && e->owes_line_feed()) {
        // The console owes the last record's line feed before the typed line is read.
        unit_block* owner = e->line_feed_owner != nullptr ? e->line_feed_owner : &u;
        if (for__write_output(owner, &k_lf, 1) < 0) {
            u.last_os_error = owner->last_os_error;
            return status::write_error;
        }
        e->clear_line_feed();
    }
    if (e != nullptr)
        e->mid_line = false;

    const read_mode mode = mode_of(u);
    if (mode == read_mode::blocks) {
        const auto self = reinterpret_cast<std::uintptr_t>(&u);
        // Subtle: a block that has taken no record since it was connected may sit at the address
        // of a block that is gone, so the address alone does not show the cached offset its own.
        if (!u.record_in_buffer || g_last_block_reader != self) {
            int err = 0;
            const std::int64_t here = platform::seek(u.h, 0, platform::seek_from::current, &err);
            if (here < 0) {
                u.last_os_error = err;
                return status::read_error;
            }
            g_stdin_consumed = here;
            g_last_block_reader = self;
            u.read_ahead = 0; // another block may have read past it since
        }
    }
    std::size_t start = 0;
    std::size_t filled = 0;
    std::size_t lf = 0;
    bool found = false;
    bool synthetic = false; // the line end was supplied, not read
    if (u.read_ahead > 0) {
        const char* from = u.buffer.data() + u.next_record;
        if (const void* p = std::memchr(from, k_lf, u.read_ahead); p != nullptr) {
            start = u.next_record;
            filled = u.next_record + u.read_ahead;
            lf = static_cast<std::size_t>(static_cast<const char*>(p) - u.buffer.data());
            found = true;
        } else {
            std::memmove(u.buffer.data(), from, u.read_ahead);
            filled = u.read_ahead;
        }
    }
    if (!found) {
        if (mode == read_mode::blocks) {
            int err = 0;
            // Read on from where the read-ahead ends, not from the offset shown to others.
            if (platform::seek(u.h, g_stdin_consumed + static_cast<std::int64_t>(filled),
                               platform::seek_from::start, &err) < 0) {
                u.last_os_error = err;
                return status::read_error;
            }
        }
        std::size_t scanned = 0;
        for (;;) {
            bool short_read = false;
            const status s = read_more(u, filled, mode, short_read);
            if (s == status::end_of_file && filled > 0) {
                // A last line without a line end is still a record; the next read is the end.
                if (filled == u.buffer.size() && !grow(u))
                    return status::input_record_too_long;
                u.buffer[filled] = k_lf;
                lf = filled;
                filled += 1;
                found = synthetic = true;
                break;
            }
            if (failed(s)) {
                u.read_ahead = 0;
                return s;
            }
            if (const void* p = std::memchr(u.buffer.data() + scanned, k_lf, filled - scanned)) {
                lf = static_cast<std::size_t>(static_cast<const char*>(p) - u.buffer.data());
                found = true;
                break;
            }
            scanned = filled;
            if (short_read && u.character_device) {
                // A console line ended without Enter (Ctrl+D typed after text).
                if (filled == u.buffer.size() && !grow(u))
                    return status::input_record_too_long;
                u.buffer[filled] = k_lf;
                lf = filled;
                filled += 1;
                found = true;
                break;
            }
        }
    }
    return finish_record(u, mode, start, lf, filled, synthetic);
}

} // namespace

void note_wait_outside_reads() {
    g_waited_since_look = true;
}

void choose_read_mode(unit_block& u) {
    const bool shared_input = u.standard_handle && u.h == platform::k_stdin && !u.character_device;
    u.block_reads = shared_input && u.disk_file;
    u.peek_reads = shared_input && !u.disk_file && can_peek_standard_input();
}

// The general case: a line feed owed, the shared offset to learn again, or the line not yet
// (wholly) read.
status for__get_su(unit_block& u) {
    // The common case first: the whole next line already read ahead, no line feed owed and, for
    // standard input read in blocks, the shared offset this block's own.
    line_feed_entry* e = u.lf;
    if (u.read_ahead > 0 && (!u.formatted || e == nullptr || !e->owes_line_feed())) [[likely]] {
        const read_mode mode = mode_of(u);
        const char* from = u.buffer.data() + u.next_record;
        const void* p = std::memchr(from, k_lf, u.read_ahead);
        if (p != nullptr &&
            (mode != read_mode::blocks ||
             (u.record_in_buffer && g_last_block_reader == reinterpret_cast<std::uintptr_t>(&u))))
            [[likely]] {
            if (e != nullptr)
                e->mid_line = false;
            const std::size_t lf =
                static_cast<std::size_t>(static_cast<const char*>(p) - u.buffer.data());
            return finish_record(u, mode, u.next_record, lf, u.next_record + u.read_ahead, false);
        }
    }
    return get_record_in_full(u);
}

int give_back_read_ahead(unit_block& u) {
    if (u.read_ahead == 0 || u.block_reads)
        return 0; // blocks keep the offset at the record's end already
    int err = 0;
    if (platform::seek(u.h, -static_cast<std::int64_t>(u.read_ahead), platform::seek_from::current,
                       &err) < 0)
        return platform::is_not_seekable(err) ? 0 : err; // a console or a pipe keeps nothing back
    u.read_ahead = 0;
    return 0;
}

} // namespace omnidir
