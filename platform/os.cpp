// POSIX implementation of the retrying calls over the system calls' table.
#include "platform/os.h"

#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace omnidir::platform {

// Wraps the table of system calls so that callers do not see interruptions: a call that fails with
// EINTR is issued again, except close, where it counts as done. Opening by name ends in open_file,
// which also turns away directories; the terminal and append functions build on it and choose the
// mode. Cutting a file takes two steps, reading the offset with seek and then truncating there.
// Failures come back as error numbers or an invalid handle, and the caller decides what they mean.
open_result open_file(const std::string& name, open_mode mode) {
    open_result r{};
    bool retried = false;
    for (;;) {
        r = calls().open(name.c_str(), mode);
        if (r.h != k_invalid_handle)
            break;
        if (r.error == EINTR)
            continue;
        // The peek's private pipe holds two descriptors for the whole run: at the limit they go
        // to the open instead, and standard input is read a byte at a time from then on.
        const bool at_limit = r.error == EMFILE || r.error == ENFILE;
        // The order of the tests matters: stop_peeking has an effect, so it is called last, once
        // the mode is known to allow it. If it returns false, the original limit error is
        // returned.
        if (at_limit && !retried && mode != open_mode::append_create_no_wait &&
            calls().stop_peeking()) {
            retried = true;
            continue;
        }
        return r;
    }
    const kind_result k = kind_of(r.h);
    if (k.error != 0 || k.kind == file_kind::directory) {
        // A directory is never connected: it fails as access denied. Nor is a handle whose
        // kind cannot be had: the caller would not know whether it may replace it.
        close_file(r.h);
        // The error from the kind query takes precedence; EACCES is left for the directory case.
        return {k_invalid_handle, k.error != 0 ? k.error : EACCES};
    }
    return r;
}

io_result read_some(handle h, char* buffer, std::size_t count) {
    for (;;) {
        const io_result r = calls().read(h, buffer, count);
        if (r.bytes >= 0 || r.error != EINTR)
            return r;
    }
}

io_result write_rest(handle h, const char* bytes, std::size_t count, io_result first) {
    std::size_t done = 0;
    io_result r = first;
    for (;;) {
        if (r.bytes < 0 && r.error == EINTR) {
            // Interrupted before anything moved: the same write again.
        } else if (r.bytes <= 0) {
            return {-1, r.bytes < 0 ? r.error : EIO, done};
        } else {
            done += static_cast<std::size_t>(r.bytes);
        }
        if (done >= count)
            return {static_cast<std::ptrdiff_t>(done), 0};
        r = calls().write(h, bytes + done, count - done);
    }
}

std::int64_t seek(handle h, std::int64_t offset, seek_from whence, int* error) {
    for (;;) {
        const offset_result r = calls().seek(h, offset, whence);
        if (r.offset >= 0 || r.error != EINTR) {
            // The error is stored on failure only, and a caller that does not need it may pass
            // null.
            if (r.offset < 0 && error != nullptr)
                *error = r.error;
            return r.offset;
        }
    }
}

namespace {

int truncate_at(handle h, std::int64_t length) {
    for (;;) {
        const int err = calls().truncate(h, length);
        if (err != EINTR)
            return err;
    }
}

} // namespace

int truncate_here(handle h) {
    int err = 0;
    const std::int64_t here = seek(h, 0, seek_from::current, &err);
    if (here < 0)
        return err;
    return truncate_at(h, here);
}

// The offset must stand just after the bytes to be removed, since anything beyond them is cut off
// too.
int cut_back(handle h, std::size_t count) {
    int err = 0;
    const std::int64_t here = seek(h, 0, seek_from::current, &err);
    if (here < 0)
        return err;
    // Clamped at the start of the file: at offset 100 a count of 30 cuts at 70, at offset 20 it
    // cuts at 0.
    const std::int64_t from =
        here -
        static_cast<std::int64_t>(std::min<std::size_t>(count, static_cast<std::size_t>(here)));
    if (int e = truncate_at(h, from); e != 0)
        return e;
    // Truncating does not move the offset; left where it was, the next write there would leave a
    // gap of zero bytes.
    return seek(h, from, seek_from::start, &err) < 0 ? err : 0;
}

// Not repeated on EINTR, because the number may by then belong to another open file, which a
// second close would hit.
int close_file(handle h) {
    const int err = calls().close(h);
    return err == EINTR ? 0 : err;
}

int lock_exclusive(handle h) {
    for (;;) {
        const int err = calls().lock(h);
        if (err != EINTR)
            return err;
    }
}

kind_result kind_of(handle h) {
    for (;;) {
        const kind_result r = calls().kind(h);
        if (r.error != EINTR)
            return r;
    }
}

open_result open_terminal() {
    const open_result r = open_file("/dev/tty", open_mode::terminal);
    // Whatever the cause, the caller sees ENXIO, which classify_open_error reports as no_device.
    if (r.h == k_invalid_handle)
        return {k_invalid_handle, ENXIO};
    return r;
}

void exit_process(std::uint32_t status) {
    calls().exit(status);
    std::abort(); // a replaced exit that returns
}

namespace {
// The no-wait mode has a second effect: open_file will not give up the peek pipe for it.
open_mode append_mode(reader_wait wait) {
    return wait == reader_wait::wait ? open_mode::append_create : open_mode::append_create_no_wait;
}
} // namespace

open_result open_appending(const char* name, reader_wait wait) {
    return open_file(name, append_mode(wait));
}

bool move_onto_standard_error(handle h) {
    int err = 0;
    do {
        err = calls().duplicate_onto(h, k_stderr);
    } while (err == EINTR);
    // After a successful duplication descriptor 2 keeps the file open by itself, so h is no longer
    // needed; after a failure it is closed just the same.
    close_file(h);
    if (err != 0)
        return false;
    note_standard_error_valid();
    return true;
}

} // namespace omnidir::platform
