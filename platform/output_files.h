// Files written whole and put in place of their targets at the end: the table tool's temporary
// files (unnamed where the file system allows), the identities it compares, the links and renames
// of its commit, and the signals held off while it runs. Used by table/replacing_file.cpp.
#pragma once

#include "platform/system_calls.h"

#include <cstdint>
#include <string>

namespace omnidir::platform {

// What stat(2) or fstat(2) says of a file, reduced to what a replacement needs.
struct file_status {
    int error = 0; // errno when the status could not be had (ENOENT: no such file)
    file_kind kind = file_kind::unknown;
    file_identity identity{};
    std::uint32_t mode = 0; // the permission bits, set-id and sticky bits included
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};
// By name, following symbolic links (and /dev/stdout's and /proc/self/fd's links to the file).
file_status status_of_path(const std::string& path);
file_status status_of_handle(handle h);

// A file made to be written from the start and then linked in beside its target.
struct temporary_file {
    handle h = k_invalid_handle;
    int error = 0;
    // Whether the file has no name until link_temporary: nothing is left of it if the process
    // ends before, however it ends.
    bool unnamed = false;
};
// An unnamed file in `directory` (O_TMPFILE), write-only, with `mode` (less the umask), where the
// file system has such files and this process can link one in later; otherwise nothing
// (h invalid, error 0), and the caller makes a named one.
temporary_file open_unnamed_temporary(const std::string& directory, std::uint32_t mode);
// A new file by name, never one that exists (O_EXCL), write-only, with `mode` (less the umask).
temporary_file create_named_temporary(const std::string& path, std::uint32_t mode);
// Gives an unnamed temporary file the name `path`, which must not exist: 0 or the errno.
int link_temporary(handle h, const std::string& path);

// The owner and group of the target, where the process may: the owner and group, else the group
// alone, else nothing. Then the mode, exactly (no umask): 0 or the errno of fchmod(2).
int take_owner_and_mode(handle h, const file_status& target);
// fsync(2): the file's bytes on the disk before its name replaces the target's.
int sync_file(handle h);

// rename(2): 0 or the errno.
int rename_file(const std::string& from, const std::string& to);
// Swaps two names at once (renameat2(2) RENAME_EXCHANGE): 0, or the errno.
int exchange_files(const std::string& a, const std::string& b);
// Whether exchange_files failed only because the file system or the system cannot swap names.
bool cannot_exchange(int error);
// link(2), a second name for the file: 0 or the errno.
int link_file(const std::string& existing, const std::string& path);
// unlink(2), and nothing else: safe in a signal handler. 0 or the errno.
int remove_file(const char* path);

// The process's id (getpid(2)): safe in a signal handler.
std::int64_t current_process();

// Every signal that can be blocked is held off while one exists (a commit of several files
// that must not stop half-way), and delivered when it ends.
class signals_held {
  public:
    signals_held();
    ~signals_held();
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

  private:
    alignas(8) unsigned char saved_[128];
};

} // namespace omnidir::platform
