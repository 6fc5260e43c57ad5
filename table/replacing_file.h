// An output file that replaces its target only once the whole run has succeeded: the rows and the
// plot go to a temporary file beside the target, put in its place at the end, both or neither.
// Used by the run of the table tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/output_files.h"

namespace omnidir::table {

// How a commit ended: failed is the index of the output that could not be put in place (none
// was), or -1 when every one was. `kept` names a file that holds the old contents of a target
// that could not be put back (empty when none).
struct commit_outcome {
    int failed = -1;
    int error = 0;
    int kept_for = -1; // the output whose old contents are in `kept`
    std::string kept;
};

// One output. "-", and any name of the file that standard output or standard error writes
// (/dev/stdout, /dev/fd/1, /proc/self/fd/2, that file's own name), is that stream, written in
// place; so is a target that exists and is no regular file (a device, a FIFO), as it cannot be
// replaced. Anything else is written to a temporary file in the target's directory, unnamed where
// the file system allows, with the target's owner, group and permissions (never more permission
// than the target's, even while it is written). Until commit_outputs() the target is as it was,
// and a replacing_file destroyed without it leaves nothing behind.
class replacing_file {
  public:
    replacing_file() = default;
    replacing_file(const replacing_file&) = delete;
    replacing_file& operator=(const replacing_file&) = delete;
    ~replacing_file();

    // 0, or the errno of the failure to open.
    int open(const std::string& target);
    platform::handle handle() const { return h_; }
    // Written where it goes as it goes: what a failed write has sent stays sent.
    bool in_place() const { return in_place_; }
    // In place onto a regular file (standard output redirected to one): a failed write is taken
    // back to the last whole row, and the writer says where rows end.
    bool cuts_torn_rows() const { return cuts_torn_rows_; }
    // Writes every byte: 0, or the errno of the failure. Onto a regular file in place, the bytes
    // of a failed write that went out are taken back off its end.
    int write(std::string_view bytes);

  private:
    friend commit_outcome commit_outputs(std::span<replacing_file* const> outputs);
    void discard();
    int prepare();

    std::string target_;
    platform::handle h_ = platform::k_invalid_handle;
    bool in_place_ = false;
    bool owned_ = false; // the handle is closed here (not a standard stream's)
    bool cuts_torn_rows_ = false;
    bool unnamed_ = false;
    bool target_existed_ = false;
    platform::file_status target_status_{};
    std::string temporary_; // a named temporary file's name: empty when unnamed or in place
    std::string linked_;    // the name the file has during the commit
    std::string kept_;      // the name the target's old contents have during the commit
    int slot_ = -1;         // in the list of temporary files an emergency end removes
};

// Puts every output in place of its target, all of them or none: each is written to the disk
// first, the signals are held off across the renames, and a rename that fails puts back the
// targets replaced before it from the links kept of their old contents. Outputs in place have
// nothing to commit.
commit_outcome commit_outputs(std::span<replacing_file* const> outputs);

// Removes every temporary file not yet renamed, without allocating: for an end that cannot unwind
// (memory exhausted, a signal; only unlink(2) is called). In a child of the process, nothing.
void remove_temporary_files();

// Whether two paths name the same file: by device and inode when both exist; otherwise by their
// absolute, normalised spelling. "-" is standard output, and the same as any name of its file.
bool same_file(const std::string& a, const std::string& b);
// Whether `path` ("-": standard output) names the regular file that the standard handle `h` is
// connected to (h valid).
bool names_file_of(const std::string& path, platform::handle h);

} // namespace omnidir::table
