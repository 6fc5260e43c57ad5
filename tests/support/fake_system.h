// The one fake of the system calls, for every test and fuzz target of the run-time: files held
// in memory (standard input served the way a regular file, a pipe or a terminal serves it, named
// files created and replaced as the system would, with a size limit where a test wants a full
// disk), every write captured, and exit turned into an exception carrying the status, so that a
// severe report ends one "run" and not the process. Header-only: the test executable takes only
// tests/*_test.cpp, and the fuzz targets include it too.
//
// It replaces the table of raw calls (system_calls.h), one attempt each, below the retry of EINTR
// and the continuation of a short write: what it injects goes through the run-time's own retry
// logic. Every call is counted in the order made, so that a fault test can make the k-th call of a
// session fail. A call added to the table needs its fake here (the size check below fails until
// it has one) and its entry in `call`; the fault-injection test then fails it wherever a session
// makes it, and checks that some session does.
//
// A console event can be made pending from one call on: the first call from there that the main
// thread makes with the run lock given up (a read, a write, an open: where the event thread can
// take the lock) runs the event's handling on a thread of its own, as the event thread runs it,
// while the main thread waits in its call; the handling's calls are counted and failed like any.
// The process ends there: the main thread's call never returns, and the run ends with the status
// the handling ended with.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/os.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "runtime/file_naming.h"
#include "runtime/open_close.h"
#include "runtime/run_lock.h"
#include "runtime/startup.h"
#include "runtime/termination.h"
#include "runtime/unit_table.h"
#include "tests/support/failing_allocator.h"

namespace omnidir::fake {

// Variables a run may consult; every test starts with all of them unset.
inline const std::vector<std::string>& run_time_variables() {
    static const std::vector<std::string> names = {
        "FORT0",
        "FORT5",
        "FORT6",
        "FORT66",
        "FOR_DISABLE_STACK_TRACE",
        "FOR_ENABLE_VERBOSE_STACK_TRACE",
        "FOR_FULL_SRC_FILE_SPEC",
        "FOR_DIAGNOSTIC_LOG_FILE",
        "FOR_DISABLE_DIAGNOSTIC_DISPLAY",
        "FOR_GENERATE_DEBUG_EXCEPTION",
        "FOR__IS_DEBUGGER_PRESENT",
        "FOR_NOERROR_DIALOGS",
        "FOR_IGNORE_EXCEPTIONS",
        "FOR_RUN_FLAWED_PENTIUM",
        "FOR_ABORT_ON_SEVERE",
        "FOR_DUMP_ON_SEVERE",
    };
    return names;
}

inline void clear_run_time_variables() {
    for (const std::string& name : run_time_variables())
        ::unsetenv(name.c_str());
}

inline void set_words(const std::vector<std::string>& words) {
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& w : copy)
        argv.push_back(w.data());
    platform::set_arguments(static_cast<int>(argv.size()), argv.data());
    restart_blank_name_words();
}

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

// The calls of the table, as the call log names them.
enum class call : std::uint8_t {
    open,
    read,
    write,
    seek,
    truncate,
    kind,
    close,
    duplicate_onto,
    hung_up,
    lock,
    start_peeking,
    peek_pipe,
    stop_peeking,
    bytes_waiting
};

inline const char* call_name(call c) {
    constexpr const char* names[] = {
        "open",          "read",      "write",          "seek",         "truncate",
        "kind",          "close",     "duplicate_onto", "hung_up",      "lock",
        "start_peeking", "peek_pipe", "stop_peeking",   "bytes_waiting"};
    static_assert(sizeof names / sizeof names[0] == static_cast<int>(call::bytes_waiting) + 1);
    return names[static_cast<int>(c)];
}

// Whether a failure of the call costs only speed: a peek that fails leaves the bytes in the pipe,
// and the run goes on reading them a byte at a time, with the same result.
inline bool falls_back(call c) {
    return c == call::start_peeking || c == call::peek_pipe || c == call::bytes_waiting;
}

// A failure made at one call: the call with that index (from 0, in the order the calls are made)
// fails with the error, or, for a short write, moves one byte only.
struct injection {
    std::size_t at = SIZE_MAX;
    int error = 0;
    bool short_write = false;
};

// One call as the call log keeps it: which, and on which handle (none for an open).
struct call_record {
    call c;
    platform::handle h;
};

// Thrown when a run goes on making calls far beyond any session's: a loop that never ends.
struct runaway {};
constexpr std::size_t k_call_limit = 200000;

// How many calls `call` names: every entry of the table but exit.
constexpr std::size_t k_call_kinds = sizeof(platform::system_calls) / sizeof(void (*)()) - 1;

constexpr platform::handle k_first_named_handle = 10;

// One file: its bytes, how far it has been read or written (one offset per file: the run-time
// opens a file once at a time), and how it answers.
struct input_stream {
    source_kind kind = source_kind::regular_file;
    bool directory = false;
    std::string bytes;
    std::size_t offset = 0;
    // Offsets at which a read stops short, as a writer's separate writes or Ctrl+D typed after
    // text on a terminal make it stop.
    std::vector<std::size_t> breaks;
    // From this offset on every read fails with read_error.
    std::size_t fail_from = SIZE_MAX;
    int read_error = 0;
    // A regular file grows to this size at most: a write that reaches it moves what fits and the
    // next fails with full_error (a full disk ENOSPC, the file-size limit EFBIG).
    std::size_t capacity = SIZE_MAX;
    int full_error = ENOSPC;
    // Opens of the file fail with this error, by mode; every mode when refuse_all is set.
    std::map<platform::open_mode, int> refused;
    int refuse_all = 0;
    // Every read's requested size, in order.
    std::vector<std::size_t> requests;
    // A peekable pipe: how often peeking was started on it, and every peek's requested size; a
    // start fails with peek_start_error, and from peek_fail_from on every peek with peek_error.
    int peek_starts = 0;
    int peek_start_error = 0;
    std::size_t peek_fail_from = SIZE_MAX;
    int peek_error = 0;
    std::vector<std::size_t> peeks;
    // Another run holds the file: a lock on it is refused.
    bool held_elsewhere = false;
    // The handle whose open file holds the lock on it, if any: a lock belongs to the open file,
    // so a second open of the file in this run is refused it too.
    platform::handle locked_by = platform::k_invalid_handle;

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
        const std::size_t end = waiting_end(count);
        const std::size_t n = end > offset ? end - offset : 0;
        if (n > 0)
            bytes.copy(to, n, offset);
        return {static_cast<std::ptrdiff_t>(n), 0};
    }

    platform::io_result read(char* to, std::size_t count) {
        requests.push_back(count);
        if (offset >= fail_from)
            return {-1, read_error};
        if (offset >= bytes.size())
            return {0, 0}; // at or past the end, where a seek may have left the offset
        std::size_t end = std::min(bytes.size(), offset + count);
        if (kind == source_kind::terminal) {
            // A terminal in canonical mode hands over one line per read.
            if (const std::size_t lf = bytes.find('\n', offset); lf != std::string::npos)
                end = std::min(end, lf + 1);
        }
        end = std::min(end, waiting_end(count));
        const std::size_t n = end > offset ? end - offset : 0;
        bytes.copy(to, n, offset);
        offset += n;
        return {static_cast<std::ptrdiff_t>(n), 0};
    }

    platform::io_result write(const char* from, std::size_t count, bool append) {
        if (kind != source_kind::regular_file) {
            bytes.append(from, count);
            return {static_cast<std::ptrdiff_t>(count), 0};
        }
        if (append)
            offset = bytes.size();
        if (offset >= capacity)
            return {-1, full_error};
        const std::size_t n = std::min(count, capacity - offset);
        if (bytes.size() < offset + n)
            bytes.resize(offset + n, '\0');
        bytes.replace(offset, n, from, n);
        offset += n;
        return {static_cast<std::ptrdiff_t>(n), 0};
    }
};

struct open_call {
    std::string name;
    platform::open_mode mode;
};

// Installs itself on construction and puts the real calls back on destruction, after closing
// every unit the run left connected. One at a time.
class system {
  public:
    explicit system(source_kind stdin_kind = source_kind::pipe, std::string input = {},
                    source_kind stdout_kind = source_kind::terminal)
        : saved_(platform::calls()) {
        input_stream& in = files_["<stdin>"];
        in.kind = stdin_kind;
        in.bytes = std::move(input);
        files_["<stdout>"].kind = stdout_kind;
        files_["<stderr>"].kind = source_kind::pipe;
        files_["/dev/null"].kind = source_kind::terminal;
        handles_[platform::k_stdin] = {"<stdin>", true, false, false};
        handles_[platform::k_stdout] = {"<stdout>", false, true, false};
        handles_[platform::k_stderr] = {"<stderr>", false, true, false};
        active() = this;
        platform::calls() = platform::system_calls{
            fake_open,      fake_read,         fake_write,        fake_seek,
            fake_truncate,  fake_kind,         fake_close,        fake_duplicate_onto,
            fake_exit,      fake_hung_up,      fake_lock,         fake_start_peeking,
            fake_peek_pipe, fake_stop_peeking, fake_bytes_waiting};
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

    input_stream& standard_input() { return files_["<stdin>"]; }
    // Standard input read from the named file (`< name`), which open finds by that name too.
    input_stream& standard_input_from(const std::string& name, std::string bytes) {
        input_stream& f = add_file(name, source_kind::regular_file, std::move(bytes));
        handles_[platform::k_stdin].name = name;
        return f;
    }
    // Standard output or error writing the named file (`> name`, or `>> name` with `append`),
    // which open finds by that name too; it holds `old` (with `>`, what the shell left: nothing,
    // as a rule).
    input_stream& standard_stream_to(platform::handle stream, const std::string& name,
                                     std::string old, bool append) {
        input_stream& f = add_file(name, source_kind::regular_file, std::move(old));
        handles_[stream].name = name;
        handles_[stream].append = append;
        return f;
    }
    // Standard output a regular file holding `old`, opened for appending (the shell's `>>`).
    void append_standard_output(std::string old) {
        input_stream& o = files_["<stdout>"];
        o.kind = source_kind::regular_file;
        o.bytes = std::move(old);
        o.offset = 0; // until the first write, as a fresh descriptor in append mode reads
        handles_[platform::k_stdout].append = true;
    }
    // A file that open finds by name: an input file for a unit connected through FORTn, an
    // existing log file, or one whose opens fail.
    input_stream& add_file(const std::string& name, source_kind kind, std::string bytes = {}) {
        input_stream& s = files_[name];
        s.kind = kind;
        s.bytes = std::move(bytes);
        return s;
    }
    input_stream& add_input_file(const std::string& name, source_kind kind, std::string bytes) {
        return add_file(name, kind, std::move(bytes));
    }
    void add_directory(const std::string& name) { files_[name].directory = true; }
    bool exists(const std::string& name) const { return files_.count(name) != 0; }
    const std::map<std::string, input_stream>& files() const { return files_; }
    // The bytes of a named file now.
    const std::string& contents(const std::string& name) { return files_[name].bytes; }

    // Every byte written through the handle, in order.
    const std::string& written(platform::handle h) { return written_[h]; }
    std::string& out() { return written_[platform::k_stdout]; }
    std::string& err() { return written_[platform::k_stderr]; }
    // The next write on the handle fails with the error; the ones after it succeed again.
    void fail_next_write(platform::handle h, int error) { write_failures_[h] = {error, false}; }
    // Every write on the handle fails with the error.
    void fail_writes(platform::handle h, int error) { write_failures_[h] = {error, true}; }

    const std::vector<open_call>& opens() const { return opens_; }
    const std::vector<platform::handle>& closed() const { return closed_; }
    // Every call made so far, in order.
    const std::vector<call_record>& calls() const { return log_; }
    void inject(const injection& i) { injection_ = i; }
    // The event is pending from the call of this index on.
    void make_event_pending(std::size_t from, platform::console_event e) {
        event_ = pending_event{from, e};
    }
    // The index of the call in which the event was taken, if it was.
    std::optional<std::size_t> event_taken_at() const {
        if (event_ && event_->taken)
            return event_->taken_at;
        return std::nullopt;
    }
    // Whether the injection met its call.
    bool injected() const { return injected_; }
    bool peeking_stopped() const { return peeking_stopped_; }
    // The descriptors the run may hold beyond the three standard ones, as a limit leaves them:
    // named files open and the peek's private pipe (two while it is held).
    void limit_descriptors(std::size_t room) { descriptor_room_ = room; }
    std::size_t descriptors_in_use() const {
        std::size_t named = 0;
        for (const auto& [h, o] : handles_)
            named += h >= k_first_named_handle ? 1 : 0;
        return named + (peeking_ && !peeking_stopped_ ? 2 : 0);
    }

    // Every run-time unit closed and removed from the table, as the exit handling would leave
    // it (without its run-wide marks): the next run starts afresh.
    static void close_all_units() {
        for_each_unit(statement_kind::close_at_exit, [](unit_block& u, status, bool) {
            // Subtle: a statement the run's end left in progress names its control block, which
            // was on the stack the exception has since unwound.
            u.holder = nullptr;
            if (u.opened)
                for__close_proc(u, true);
            for__release_lun(u);
            for__deallocate_lub(u.number);
        });
        // No unit is connected any more: the exit handling has nothing to close, as at start.
        for__l_exit_hand_decl = false;
    }

  private:
    struct open_handle {
        std::string name;
        bool readable = false;
        bool writable = false;
        bool append = false;
    };
    struct write_failure {
        int error;
        bool persistent;
    };
    struct pending_event {
        std::size_t from;
        platform::console_event event;
        bool taken = false;
        std::size_t taken_at = 0;
    };

    static system*& active() {
        static system* current = nullptr;
        return current;
    }

    // Counts the call and answers whether it is the one to fail.
    std::optional<injection> gate(call c, platform::handle h = platform::k_invalid_handle) {
        const std::size_t index = log_.size();
        if (index >= k_call_limit)
            throw runaway{};
        log_.push_back({c, h});
        std::optional<injection> fails;
        if (index == injection_.at && (!injection_.short_write || c == call::write)) {
            injected_ = true;
            fails = injection_;
        }
        if (event_ && !event_->taken && index >= event_->from && !handling_console_event() &&
            run_lock_given_up())
            take_event(index);
        return fails;
    }

    // The event thread takes the lock the main thread has given up, reports, closes the units
    // and ends the process: the main thread's call ends with it.
    [[noreturn]] void take_event(std::size_t index) {
        event_->taken = true;
        event_->taken_at = index;
        // The handling's allocations are the run's, though the main thread is in the fake.
        const int paused = g_allocations.paused;
        g_allocations.paused = 0;
        std::optional<std::uint32_t> status;
        std::string escaped = "the event's handling returned";
        std::thread event_thread([&] {
            try {
                on_console_event(event_->event);
            } catch (const run_ended& e) {
                status = e.status;
            } catch (const std::exception& e) {
                escaped = e.what();
            } catch (const runaway&) {
                escaped = "the event's handling made calls without end";
            }
            give_up_run_lock_after_run();
        });
        event_thread.join();
        g_allocations.paused = paused;
        if (!status)
            throw std::runtime_error(escaped);
        throw run_ended{*status};
    }

    open_handle* handle_of(platform::handle h) {
        auto it = handles_.find(h);
        return it != handles_.end() ? &it->second : nullptr;
    }
    input_stream* file_of(platform::handle h) {
        open_handle* o = handle_of(h);
        return o != nullptr ? &files_[o->name] : nullptr;
    }

    static platform::open_result fake_open(const char* name, platform::open_mode mode) {
        allocation_pause pause;
        system& self = *active();
        if (auto i = self.gate(call::open))
            return {platform::k_invalid_handle, i->error};
        self.opens_.push_back({name, mode});
        using platform::open_mode;
        const bool appends =
            mode == open_mode::append_create || mode == open_mode::append_create_no_wait;
        const bool creates =
            mode == open_mode::read_write_create || mode == open_mode::write_only_create || appends;
        auto it = self.files_.find(name);
        if (it == self.files_.end()) {
            if (!creates)
                return {platform::k_invalid_handle, ENOENT};
            it = self.files_.emplace(name, input_stream{}).first;
        }
        input_stream& f = it->second;
        if (self.descriptors_in_use() >= self.descriptor_room_)
            return {platform::k_invalid_handle, EMFILE};
        if (f.refuse_all != 0)
            return {platform::k_invalid_handle, f.refuse_all};
        if (auto r = f.refused.find(mode); r != f.refused.end())
            return {platform::k_invalid_handle, r->second};
        const platform::handle h = self.next_handle_++;
        open_handle& o = self.handles_[h];
        o.name = name;
        o.readable = mode != open_mode::write_only_create && !appends;
        o.writable = mode != open_mode::read_only;
        o.append = appends;
        // Subtle: one offset per file, so a second open of a file another handle has open (the
        // log named after standard input, say) leaves that handle's place where it is.
        bool open_elsewhere = false;
        for (const auto& [other, oh] : self.handles_)
            open_elsewhere = open_elsewhere || (other != h && oh.name == o.name);
        if (!open_elsewhere)
            f.offset = 0;
        return {h, 0};
    }
    static platform::io_result fake_read(platform::handle h, char* to, std::size_t count) {
        allocation_pause pause;
        system& self = *active();
        if (auto i = self.gate(call::read, h))
            return {-1, i->error};
        open_handle* o = self.handle_of(h);
        if (o == nullptr || !o->readable)
            return {-1, EBADF};
        return self.files_[o->name].read(to, count);
    }
    static platform::io_result fake_write(platform::handle h, const char* bytes,
                                          std::size_t count) {
        allocation_pause pause;
        system& self = *active();
        const auto i = self.gate(call::write, h);
        if (i && !i->short_write)
            return {-1, i->error};
        if (auto f = self.write_failures_.find(h); f != self.write_failures_.end()) {
            const int error = f->second.error;
            if (!f->second.persistent)
                self.write_failures_.erase(f);
            return {-1, error};
        }
        open_handle* o = self.handle_of(h);
        if (o == nullptr || !o->writable)
            return {-1, EBADF};
        const std::size_t n = i ? std::min<std::size_t>(count, 1) : count;
        const platform::io_result r = self.files_[o->name].write(bytes, n, o->append);
        if (r.bytes > 0)
            self.written_[h].append(bytes, static_cast<std::size_t>(r.bytes));
        return r;
    }
    static platform::offset_result fake_seek(platform::handle h, std::int64_t offset,
                                             platform::seek_from whence) {
        allocation_pause pause;
        system& self = *active();
        if (auto i = self.gate(call::seek, h))
            return {-1, i->error};
        input_stream* s = self.file_of(h);
        if (s == nullptr)
            return {-1, EBADF};
        if (s->kind != source_kind::regular_file)
            return {-1, ESPIPE};
        std::int64_t base = 0;
        if (whence == platform::seek_from::current)
            base = static_cast<std::int64_t>(s->offset);
        else if (whence == platform::seek_from::end)
            base = static_cast<std::int64_t>(s->bytes.size());
        const std::int64_t to = base + offset;
        if (to < 0)
            return {-1, EINVAL};
        s->offset = static_cast<std::size_t>(to);
        return {to, 0};
    }
    static int fake_truncate(platform::handle h, std::int64_t length) {
        allocation_pause pause;
        system& self = *active();
        if (auto i = self.gate(call::truncate, h))
            return i->error;
        open_handle* o = self.handle_of(h);
        if (o == nullptr || !o->writable)
            return EBADF;
        input_stream& s = self.files_[o->name];
        if (s.kind != source_kind::regular_file || length < 0)
            return EINVAL;
        s.bytes.resize(static_cast<std::size_t>(length), '\0');
        return 0;
    }
    static platform::kind_result fake_kind(platform::handle h) {
        allocation_pause pause;
        system& self = *active();
        if (auto i = self.gate(call::kind, h))
            return {platform::file_kind::unknown, i->error};
        input_stream* s = self.file_of(h);
        if (s == nullptr)
            return {platform::file_kind::unknown, EBADF};
        // One identity per file name; the standard handles have theirs as the files they name.
        const platform::file_identity id{1, std::hash<std::string>{}(self.handle_of(h)->name)};
        if (s->directory)
            return {platform::file_kind::directory, 0, false, id};
        const bool disk = s->kind == source_kind::regular_file;
        const bool discards = self.handle_of(h)->name == "/dev/null";
        return {file_kind_of(s->kind), 0, disk && self.handle_of(h)->append, id, discards};
    }
    static int fake_close(platform::handle h) {
        allocation_pause pause;
        system& self = *active();
        const auto i = self.gate(call::close, h);
        // The descriptor is released whatever close answers, as on this system.
        if (self.handles_.erase(h) == 0)
            return EBADF;
        self.closed_.push_back(h);
        return i ? i->error : 0;
    }
    static int fake_duplicate_onto(platform::handle from, platform::handle to) {
        allocation_pause pause;
        system& self = *active();
        if (auto i = self.gate(call::duplicate_onto, to))
            return i->error;
        open_handle* o = self.handle_of(from);
        if (o == nullptr)
            return EBADF;
        self.handles_[to] = *o;
        return 0;
    }
    [[noreturn]] static void fake_exit(std::uint32_t status) { throw run_ended{status}; }
    // No fake terminal ever hangs up; the call is counted all the same.
    static bool fake_hung_up(platform::handle h) {
        allocation_pause pause;
        active()->gate(call::hung_up, h);
        return false;
    }
    // A lock is had unless another run holds the file, or another open file of this run does
    // (the lock of a closed handle is gone with it).
    static int fake_lock(platform::handle h) {
        allocation_pause pause;
        system& self = *active();
        if (auto i = self.gate(call::lock, h))
            return i->error;
        input_stream* f = self.file_of(h);
        if (f == nullptr)
            return EBADF;
        if (f->held_elsewhere)
            return EAGAIN;
        if (f->locked_by != platform::k_invalid_handle && f->locked_by != h &&
            self.handles_.count(f->locked_by) != 0)
            return EAGAIN;
        f->locked_by = h;
        return 0;
    }

    static int fake_start_peeking(platform::handle h) {
        allocation_pause pause;
        system& self = *active();
        if (auto i = self.gate(call::start_peeking, h))
            return i->error;
        input_stream* s = self.file_of(h);
        if (s == nullptr)
            return EBADF;
        s->peek_starts += 1;
        if (self.peeking_stopped_)
            return EMFILE;
        if (s->kind != source_kind::peekable_pipe)
            return EINVAL;
        if (s->peek_start_error != 0)
            return s->peek_start_error;
        if (!self.peeking_ && self.descriptors_in_use() + 2 > self.descriptor_room_)
            return EMFILE; // no room for the private pipe
        self.peeking_ = true;
        return 0;
    }
    static platform::io_result fake_peek_pipe(platform::handle h, char* to, std::size_t count) {
        allocation_pause pause;
        system& self = *active();
        if (auto i = self.gate(call::peek_pipe, h))
            return {-1, i->error};
        input_stream* s = self.file_of(h);
        if (s == nullptr || s->kind != source_kind::peekable_pipe)
            return {-1, s == nullptr ? EBADF : EINVAL};
        if (self.peeking_stopped_)
            return {-1, EBADF};
        return s->peek(to, count);
    }

    // Peeking given up: what was started stops, and nothing starts again.
    static bool fake_stop_peeking() {
        allocation_pause pause;
        system& self = *active();
        if (self.gate(call::stop_peeking))
            return false;
        const bool held = self.peeking_ && !self.peeking_stopped_;
        self.peeking_stopped_ = true;
        return held;
    }

    // What a writer has put into the pipe so far and nobody has taken.
    static platform::io_result fake_bytes_waiting(platform::handle h) {
        allocation_pause pause;
        system& self = *active();
        if (auto i = self.gate(call::bytes_waiting, h))
            return {-1, i->error};
        input_stream* s = self.file_of(h);
        if (s == nullptr || s->kind != source_kind::peekable_pipe)
            return {-1, s == nullptr ? EBADF : ENOTTY};
        if (s->offset >= s->bytes.size())
            return {0, 0};
        const std::size_t end = s->waiting_end(s->bytes.size() - s->offset);
        return {static_cast<std::ptrdiff_t>(end - s->offset), 0};
    }

    static_assert(sizeof(platform::system_calls) == 15 * sizeof(void (*)()),
                  "a call of the table has no fake here");

    platform::system_calls saved_;
    std::map<std::string, input_stream> files_;
    std::map<platform::handle, open_handle> handles_;
    platform::handle next_handle_ = k_first_named_handle;
    std::map<platform::handle, std::string> written_;
    std::map<platform::handle, write_failure> write_failures_;
    std::vector<open_call> opens_;
    std::vector<platform::handle> closed_;
    std::vector<call_record> log_;
    injection injection_;
    bool injected_ = false;
    std::optional<pending_event> event_;
    std::size_t descriptor_room_ = SIZE_MAX;
    bool peeking_ = false;         // a start of peeking succeeded: the private pipe exists
    bool peeking_stopped_ = false; // given up for good
};

// How a piece of a run ended: by the run-time's exit, with its status, or by returning. Read as
// an optional status (`has_value`, `*`, a test of truth: ended by the exit), or as the status
// the process would give its parent: the exit's, or 0 for a piece that returned.
class run_end {
  public:
    run_end() = default;
    explicit run_end(std::uint32_t status) : ended_(true), status_(status) {}

    bool has_value() const { return ended_; }
    explicit operator bool() const { return ended_; }
    std::uint32_t operator*() const { return status_; }
    operator std::uint32_t() const { return ended_ ? status_ : 0; }

    friend void PrintTo(const run_end& e, std::ostream* os) {
        if (e.ended_)
            *os << "ended with 0x" << std::hex << e.status_ << std::dec;
        else
            *os << "returned";
    }

  private:
    bool ended_ = false;
    std::uint32_t status_ = 0;
};

// The one way to run a piece of a run in a test: runs `statements` and tells how it ended.
template <class Statements>
run_end run(Statements&& statements) {
    try {
        statements();
    } catch (const run_ended& e) {
        return run_end{e.status};
    }
    return {};
}

} // namespace omnidir::fake
