// An output file that replaces its target only once the whole run has succeeded: the rows and the
// plot go to a temporary file beside the target, renamed over it at the end. Used by the run of
// the table tool.
#pragma once

#include <cstdio>
#include <string>

namespace omnidir::table {

// One output. "-" is standard output; a target that exists and is no regular file (a device, a
// FIFO) is written directly, as it cannot be replaced; anything else is written to a temporary
// file in the target's directory. Until commit() the target is as it was, and a replacing_file
// destroyed without commit() removes its temporary file.
class replacing_file {
  public:
    replacing_file() = default;
    replacing_file(const replacing_file&) = delete;
    replacing_file& operator=(const replacing_file&) = delete;
    ~replacing_file();

    // 0, or the errno of the failure to open.
    int open(const std::string& target);
    std::FILE* stream() const { return stream_; }
    // Closes the stream and renames the temporary file over the target, with the target's old
    // permissions: 0, or the errno of the failure (the temporary file is then removed).
    int commit();

  private:
    void discard();

    std::string target_;
    std::string temporary_; // empty when the target is written directly
    std::FILE* stream_ = nullptr;
    int slot_ = -1; // in the list of temporary files an emergency end removes
};

// Removes every temporary file not yet renamed, without allocating: for an end that cannot unwind
// (memory exhausted, a signal; only unlink(2) is called).
void remove_temporary_files();

// Whether two paths name the same file: by device and inode when both exist; otherwise by their
// absolute, normalised spelling. "-" (standard output) is the same only as "-".
bool same_file(const std::string& a, const std::string& b);

} // namespace omnidir::table
