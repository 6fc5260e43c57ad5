// POSIX implementation of the table tool's output files.
#include "platform/output_files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace omnidir::platform {
namespace {

file_status status_of(const struct stat& st) {
    file_status s;
    s.kind = S_ISREG(st.st_mode)   ? file_kind::disk
             : S_ISCHR(st.st_mode) ? file_kind::character
             : S_ISDIR(st.st_mode) ? file_kind::directory
                                   : file_kind::other;
    s.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    s.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    s.owner = static_cast<std::uint32_t>(st.st_uid);
    s.group = static_cast<std::uint32_t>(st.st_gid);
    return s;
}

int retried_open(const char* path, int flags, std::uint32_t mode) {
    for (;;) {
        const int fd = ::open(path, flags, static_cast<mode_t>(mode));
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

// The name by which another call reaches an open file: /proc/self/fd/N.
std::string descriptor_path(handle h) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", h);
    return path;
}

} // namespace

file_status status_of_path(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        file_status s;
        s.error = errno;
        return s;
    }
    return status_of(st);
}

file_status status_of_handle(handle h) {
    struct stat st {};
    if (::fstat(h, &st) != 0) {
        file_status s;
        s.error = errno;
        return s;
    }
    return status_of(st);
}

temporary_file open_unnamed_temporary(const std::string& directory, std::uint32_t mode) {
    const int fd = retried_open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0)
        return {}; // not on this file system (EOPNOTSUPP, EISDIR, EINVAL): a named one instead
    // Linked in later through its descriptor's name, which needs /proc: without it, or when the
    // name does not lead back to this file, a named file serves instead.
    struct stat own {};
    struct stat by_name {};
    if (::fstat(fd, &own) != 0 || ::stat(descriptor_path(fd).c_str(), &by_name) != 0 ||
        own.st_dev != by_name.st_dev || own.st_ino != by_name.st_ino) {
        ::close(fd);
        return {};
    }
    return {fd, 0, true};
}

temporary_file create_named_temporary(const std::string& path, std::uint32_t mode) {
    const int fd = retried_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return {k_invalid_handle, errno, false};
    return {fd, 0, false};
}

int link_temporary(handle h, const std::string& path) {
    // By the descriptor itself where the process may (it needs CAP_DAC_READ_SEARCH), else by its
    // name under /proc, which every process may link.
    if (::linkat(h, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    if (::linkat(AT_FDCWD, descriptor_path(h).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) ==
        0)
        return 0;
    return errno;
}

int take_owner_and_mode(handle h, const file_status& target) {
    const auto owner = static_cast<uid_t>(target.owner);
    const auto group = static_cast<gid_t>(target.group);
    // Subtle: before the mode, as a change of owner clears the set-id bits.
    if (::fchown(h, owner, group) != 0 && ::fchown(h, static_cast<uid_t>(-1), group) != 0) {
        // Neither is this process's to give: the file stays its own, with no more permission.
    }
    return ::fchmod(h, static_cast<mode_t>(target.mode)) == 0 ? 0 : errno;
}

int sync_file(handle h) {
    for (;;) {
        if (::fsync(h) == 0)
            return 0;
        if (errno == EINVAL || errno == EROFS)
            return 0; // a file that cannot be synced (a special file): nothing to wait for
        if (errno != EINTR)
            return errno;
    }
}

int rename_file(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int exchange_files(const std::string& a, const std::string& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

bool cannot_exchange(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

int link_file(const std::string& existing, const std::string& path) {
    return ::link(existing.c_str(), path.c_str()) == 0 ? 0 : errno;
}

int remove_file(const char* path) {
    return ::unlink(path) == 0 ? 0 : errno;
}

std::int64_t current_process() {
    return static_cast<std::int64_t>(::getpid());
}

static_assert(sizeof(sigset_t) <= 128 && alignof(sigset_t) <= 8);

signals_held::signals_held() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, reinterpret_cast<sigset_t*>(saved_));
}

signals_held::~signals_held() {
    ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr);
}

} // namespace omnidir::platform
