// For end-to-end tests only, never linked into the program: preloaded (LD_PRELOAD) into the built
// table tool, it stands in for a file system or a moment the tests cannot otherwise choose.
//   OMNIDIR_NO_UNNAMED_FILES=1    an open that asks for an unnamed file (O_TMPFILE) fails with
//                                 EOPNOTSUPP, as on a file system that has none;
//   OMNIDIR_NO_EMPTY_PATH_LINK=1  a link of an open file by its descriptor (linkat AT_EMPTY_PATH)
//                                 fails with ENOENT, as for a process without the capability;
//   OMNIDIR_FAIL_RENAME=N[:ERRNO] the N-th call (from 1) of rename, renameat or renameat2 fails
//                                 with ERRNO (default EIO) and changes nothing;
//   OMNIDIR_SIGNAL_AFTER_RENAME=N:SIGNAL  once the N-th such call has been made, the process
//                                 sends itself SIGNAL (a number).
// Without the variables every call is the system's own.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct numbered {
    long n = 0;
    long value = 0;
};

numbered variable(const char* name, long fallback) {
    numbered v;
    const char* text = std::getenv(name);
    if (text == nullptr)
        return v;
    char* end = nullptr;
    v.n = std::strtol(text, &end, 10);
    v.value = *end == ':' ? std::strtol(end + 1, nullptr, 10) : fallback;
    return v;
}

bool set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

std::atomic<long> g_renames{0};

// Counts a rename; true when it is to fail (errno set).
bool rename_fails(long& count) {
    count = g_renames.fetch_add(1) + 1;
    static const numbered fail = variable("OMNIDIR_FAIL_RENAME", EIO);
    if (fail.n != count)
        return false;
    errno = static_cast<int>(fail.value);
    return true;
}

int after_rename(long count, int result) {
    static const numbered signal = variable("OMNIDIR_SIGNAL_AFTER_RENAME", SIGTERM);
    if (signal.n == count) {
        const int saved = errno;
        ::kill(::getpid(), static_cast<int>(signal.value));
        errno = saved;
    }
    return result;
}

bool refuses_unnamed(int flags) {
    static const bool refuse = set("OMNIDIR_NO_UNNAMED_FILES");
    if (!refuse || (flags & O_TMPFILE) != O_TMPFILE)
        return false;
    errno = EOPNOTSUPP;
    return true;
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

mode_t mode_of(int flags, va_list& args) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

} // namespace

extern "C" {

int rename(const char* from, const char* to) {
    long count = 0;
    if (rename_fails(count))
        return after_rename(count, -1);
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return after_rename(count, real(from, to));
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    long count = 0;
    if (rename_fails(count))
        return after_rename(count, -1);
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return after_rename(count, real(from_dir, from, to_dir, to));
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    long count = 0;
    if (rename_fails(count))
        return after_rename(count, -1);
    static const auto real =
        next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return after_rename(count, real(from_dir, from, to_dir, to, flags));
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
    static const bool refuse = set("OMNIDIR_NO_EMPTY_PATH_LINK");
    if (refuse && (flags & AT_EMPTY_PATH) != 0) {
        errno = ENOENT;
        return -1;
    }
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return real(from_dir, from, to_dir, to, flags);
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    if (refuses_unnamed(flags))
        return -1;
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    if (refuses_unnamed(flags))
        return -1;
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    if (refuses_unnamed(flags))
        return -1;
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return real(dir, path, flags, mode);
}

} // extern "C"
