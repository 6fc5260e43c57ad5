// Scripted system calls for the run-time's tests and fuzz targets: standard input (and named
// input files) served from strings the way a regular file, a pipe or a terminal serves them,
// every write captured per handle, and exit turned into an exception carrying the status, so
// that a severe report ends one "run" and not the test process. Header-only: the test
// executable takes only tests/*_test.cpp, and the fuzz targets include it too.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/os.h"
#include "runtime/open_close.h"
#include "runtime/termination.h"
#include "runtime/unit_table.h"

namespace omnidir::fake {

// Thrown by the replaced exit: the status the run ended with, all 32 bits of it.
struct run_ended {
    std::uint32_t status;
};

// A pipe can be peeked at (tee works on it); `pipe` stands for what cannot be, a socket say.
enum class source_kind : std::uint8_t { regular_file, pipe, terminal, peekable_pipe };

// For test names: which kind of standard input a case ran with.
inline std::string kind_name(source_kind k) {
    switch (k) {
    case source_kind::regular_file:
        return "file";
    case source_kind::pipe:
        return "pipe";
    case source_kind::peekable_pipe:
        return "peekable_pipe";
    case source_kind::terminal:
        return "terminal";
    }
    return "?";
}

inline platform::file_kind file_kind_of(source_kind kind) {
    switch (kind) {
    case source_kind::regular_file:
        return platform::file_kind::disk;
    case source_kind::terminal:
        return platform::file_kind::character;
    case source_kind::pipe:
    case source_kind::peekable_pipe:
        break;
    }
    return platform::file_kind::other;
}

constexpr platform::handle k_first_named_handle = 10;

// One readable stream: its bytes, how far it has been read, and how it answers a read.
struct input_stream {
    source_kind kind = source_kind::regular_file;
    std::string bytes;
    std::size_t offset = 0;
    // Offsets at which a read stops short, as a writer's separate writes or Ctrl+D typed after
    // text on a terminal make it stop.
    std::vector<std::size_t> breaks;
    // From this offset on every read fails with read_error.
    std::size_t fail_from = SIZE_MAX;
    int read_error = 0;
    // Every read's requested size, in order.
    std::vector<std::size_t> requests;
    // A peekable pipe: how often peeking was started on it, and every peek's requested size; a
    // start fails with peek_start_error, and from peek_fail_from on every peek with peek_error.
    int peek_starts = 0;
    int peek_start_error = 0;
    std::size_t peek_fail_from = SIZE_MAX;
    int peek_error = 0;
    std::vector<std::size_t> peeks;

    // What a writer has put into the pipe so far from the offset: up to the next break.
    std::size_t waiting_end(std::size_t count) const {
        std::size_t end = std::min(bytes.size(), offset + count);
        for (std::size_t b : breaks)
            if (b > offset && b < end)
                end = b;
        return end;
    }

    platform::io_result peek(char* to, std::size_t count) {
        peeks.push_back(count);
        if (offset >= peek_fail_from)
            return {-1, peek_error};
        const std::size_t n = waiting_end(count) - offset;
        bytes.copy(to, n, offset);
        return {static_cast<std::ptrdiff_t>(n), 0};
    }

    platform::io_result read(char* to, std::size_t count) {
        requests.push_back(count);
        if (offset >= fail_from)
            return {-1, read_error};
        std::size_t end = std::min(bytes.size(), offset + count);
        if (kind == source_kind::terminal) {
            // A terminal in canonical mode hands over one line per read.
            if (const std::size_t lf = bytes.find('\n', offset); lf != std::string::npos)
                end = std::min(end, lf + 1);
        }
        end = std::min(end, waiting_end(count));
        const std::size_t n = end - offset;
        bytes.copy(to, n, offset);
        offset = end;
        return {static_cast<std::ptrdiff_t>(n), 0};
    }
};

// Installs itself on construction and puts the real calls back on destruction, after closing
// every unit the run left connected. One at a time.
class system {
  public:
    explicit system(source_kind stdin_kind, std::string input = {},
                    source_kind stdout_kind = source_kind::terminal)
        : saved_(platform::calls()), stdout_kind_(stdout_kind) {
        input_stream& in = streams_[platform::k_stdin];
        in.kind = stdin_kind;
        in.bytes = std::move(input);
        active() = this;
        platform::system_calls& c = platform::calls();
        c.open_file = open_file;
        c.read_some = read_some;
        c.write_all = write_all;
        c.truncate_here = [](platform::handle) { return 0; };
        c.seek = seek;
        c.close_file = [](platform::handle) { return 0; };
        c.kind_of = kind_of;
        c.exit = [](std::uint32_t status) { throw run_ended{status}; };
        c.start_peeking = start_peeking;
        c.peek_pipe = peek_pipe;
    }
    ~system() {
        try {
            close_all_units();
        } catch (const run_ended&) {
            // A close that failed and reported: the units are gone all the same.
        }
        platform::calls() = saved_;
        active() = nullptr;
    }
    system(const system&) = delete;
    system& operator=(const system&) = delete;

    input_stream& standard_input() { return streams_[platform::k_stdin]; }
    // Adds an input file that open_file finds by name (for a unit connected through FORTn).
    input_stream& add_input_file(const std::string& name, source_kind kind, std::string bytes) {
        const platform::handle h = k_first_named_handle + static_cast<int>(names_.size());
        names_[name] = h;
        input_stream& s = streams_[h];
        s.kind = kind;
        s.bytes = std::move(bytes);
        return s;
    }

    const std::string& written(platform::handle h) { return written_[h]; }
    // The next write on the handle fails with the error; the ones after it succeed again.
    void fail_next_write(platform::handle h, int error) { write_failures_[h] = error; }

    // Every run-time unit closed and removed from the table, as the exit handling would leave
    // it (without its run-wide marks): the next run starts afresh.
    static void close_all_units() {
        unit_walk cursor;
        for (;;) {
            status st = status::ok;
            bool busy = false;
            unit_block* u = for__get_next_lub(cursor, statement_kind::close_at_exit, st, busy);
            if (u == nullptr)
                break;
            if (u->opened)
                for__close_proc(*u, true);
            for__release_lun(*u);
            for__deallocate_lub(u->number);
        }
        // No unit is connected any more: the exit handling has nothing to close, as at start.
        for__l_exit_hand_decl = false;
    }

  private:
    static system*& active() {
        static system* current = nullptr;
        return current;
    }

    input_stream* stream_of(platform::handle h) {
        auto it = streams_.find(h);
        return it != streams_.end() ? &it->second : nullptr;
    }

    static platform::open_result open_file(const std::string& name, platform::open_mode) {
        const auto& names = active()->names_;
        if (auto it = names.find(name); it != names.end())
            return {it->second, 0};
        return {platform::k_invalid_handle, ENOENT};
    }
    static platform::io_result read_some(platform::handle h, char* to, std::size_t count) {
        input_stream* s = active()->stream_of(h);
        if (s == nullptr)
            return {-1, EBADF};
        return s->read(to, count);
    }
    static platform::io_result write_all(platform::handle h, const char* bytes, std::size_t count) {
        system& self = *active();
        if (auto f = self.write_failures_.find(h); f != self.write_failures_.end()) {
            const int error = f->second;
            self.write_failures_.erase(f);
            return {-1, error};
        }
        self.written_[h].append(bytes, count);
        return {static_cast<std::ptrdiff_t>(count), 0};
    }
    static std::int64_t seek(platform::handle h, std::int64_t offset, int whence, int* error) {
        input_stream* s = active()->stream_of(h);
        if (s == nullptr || s->kind != source_kind::regular_file) {
            if (error != nullptr)
                *error = s == nullptr ? EBADF : ESPIPE;
            return -1;
        }
        std::int64_t base = 0;
        if (whence == static_cast<int>(platform::seek_from::current))
            base = static_cast<std::int64_t>(s->offset);
        else if (whence == static_cast<int>(platform::seek_from::end))
            base = static_cast<std::int64_t>(s->bytes.size());
        const std::int64_t to = base + offset;
        if (to < 0) {
            if (error != nullptr)
                *error = EINVAL;
            return -1;
        }
        s->offset = static_cast<std::size_t>(to);
        return to;
    }
    static int start_peeking(platform::handle h) {
        input_stream* s = active()->stream_of(h);
        if (s == nullptr)
            return EBADF;
        s->peek_starts += 1;
        if (s->kind != source_kind::peekable_pipe)
            return EINVAL;
        return s->peek_start_error;
    }
    static platform::io_result peek_pipe(platform::handle h, char* to, std::size_t count) {
        input_stream* s = active()->stream_of(h);
        if (s == nullptr || s->kind != source_kind::peekable_pipe)
            return {-1, s == nullptr ? EBADF : EINVAL};
        return s->peek(to, count);
    }
    static platform::file_kind kind_of(platform::handle h) {
        system& self = *active();
        if (h == platform::k_stdout)
            return file_kind_of(self.stdout_kind_);
        if (h == platform::k_stderr)
            return file_kind_of(source_kind::pipe);
        if (input_stream* s = self.stream_of(h))
            return file_kind_of(s->kind);
        return platform::file_kind::unknown;
    }

    platform::system_calls saved_;
    source_kind stdout_kind_;
    std::map<platform::handle, input_stream> streams_;
    std::map<std::string, platform::handle> names_;
    std::map<platform::handle, std::string> written_;
    std::map<platform::handle, int> write_failures_;
};

// Runs one piece of a session; returns the status the run ended with, or 0 when it went on.
template <class Statements>
std::uint32_t run(Statements&& statements) {
    try {
        statements();
    } catch (const run_ended& e) {
        return e.status;
    }
    return 0;
}

} // namespace omnidir::fake
