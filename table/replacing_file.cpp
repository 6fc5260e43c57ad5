// Outputs written beside their targets and put in their place at the end.
#include "table/replacing_file.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/os.h"
#include "platform/process.h"

namespace omnidir::table {
namespace {

namespace fs = std::filesystem;

// The rows and the plot: at most two named temporary files at a time. Plain pointers into the
// owners' strings, so that an end without unwinding can remove them without allocating.
constexpr int k_temporary_slots = 2;
// Writes an output to a temporary file in the target's directory and renames it over the target on
// commit, so an output given up before then leaves the old file as it was. open creates the file
// and commit closes and renames it; discard, also run by the destructor, drops what was not
// committed. Standard output and targets that are not regular files are written directly. This
// table holds the names of live temporaries for remove_temporary_files.
const char* g_temporaries[k_temporary_slots] = {};

// The process that made them: a child made by fork(2) (to draw a plot, say) that ends without
// unwinding must not remove the files its parent is writing.
std::int64_t g_temporaries_owner = 0;

int take_slot(const char* path) {
    g_temporaries_owner = platform::current_process();
    for (int i = 0; i < k_temporary_slots; ++i) {
        if (g_temporaries[i] == nullptr) {
            g_temporaries[i] = path;
            return i;
        }
    }
    return -1;
}

// Attempts at a free temporary name before giving up.
constexpr int k_name_attempts = 100;

std::uint64_t g_seed = 0;

// ".NAME.XXXXXXXX" beside the target: a name that no other run picks, hidden from a listing.
std::string hidden_name(const fs::path& target) {
    static constexpr char k_letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    if (g_seed == 0)
        g_seed = static_cast<std::uint64_t>(
                     std::chrono::steady_clock::now().time_since_epoch().count()) ^
                 reinterpret_cast<std::uintptr_t>(&g_seed);
    g_seed = g_seed * 6364136223846793005u + 1442695040888963407u;
    std::uint64_t bits = g_seed >> 20;
    // Built by appending: GCC 12 at -O3 takes "." + string&& for an overlapping copy.
    std::string name = ".";
    name += target.filename().string();
    name += '.';
    for (int i = 0; i < 8; ++i) {
        name.push_back(k_letters[bits % (sizeof k_letters - 1)]);
        bits /= sizeof k_letters - 1;
    }
    return (target.parent_path() / name).string();
}

// The identity of the file a name leads to ("-": standard output), when it exists.
std::optional<platform::file_identity> identity_of(const std::string& path,
                                                   platform::file_kind* kind = nullptr) {
    platform::file_status s;
    if (path == "-") {
        if (!platform::standard_handle_valid(platform::k_stdout))
            return std::nullopt;
        s = platform::status_of_handle(platform::k_stdout);
    } else {
        s = platform::status_of_path(path);
    }
    if (s.error != 0)
        return std::nullopt;
    if (kind != nullptr)
        *kind = s.kind;
    return s.identity;
}

// Whether the path is one of the names the system gives a standard stream h (1 or 2).
bool spells_stream(std::string_view path, platform::handle h) {
    static constexpr std::string_view k_names[2][3] = {
        {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"},
        {"/dev/stderr", "/dev/fd/2", "/proc/self/fd/2"}};
    for (const std::string_view name : k_names[h == platform::k_stderr ? 1 : 0])
        if (path == name)
            return true;
    return false;
}

// Retries a call that takes a fresh hidden name while the name it drew is taken.
template <class Call>
int with_hidden_name(const fs::path& target, std::string& name, Call call) {
    int error = EEXIST;
    for (int attempt = 0; attempt < k_name_attempts && error == EEXIST; ++attempt) {
        name = hidden_name(target);
        error = call(name);
    }
    if (error != 0)
        name.clear();
    return error;
}

} // namespace

replacing_file::~replacing_file() {
    discard();
}

void replacing_file::discard() {
    if (owned_ && h_ != platform::k_invalid_handle)
        platform::close_file(h_);
    h_ = platform::k_invalid_handle;
    owned_ = in_place_ = cuts_torn_rows_ = unnamed_ = false;
    if (!temporary_.empty())
        platform::remove_file(temporary_.c_str());
    if (slot_ >= 0)
        g_temporaries[slot_] = nullptr;
    slot_ = -1;
    temporary_.clear();
}

int replacing_file::open(const std::string& target) {
    discard();
    target_ = target;
    // A standard stream, by its name "-" or by any name of its file: written in place, at its
    // own offset (after what >> keeps), never replaced.
    platform::handle stream = target == "-" ? platform::k_stdout : platform::k_invalid_handle;
    const platform::file_status st = stream == platform::k_invalid_handle
                                         ? platform::status_of_path(target)
                                         : platform::file_status{};
    // A stream closed at start-up is held by /dev/null, which its names now lead to: the rows
    // would be lost without a word.
    if ((spells_stream(target, platform::k_stdout) &&
         !platform::standard_handle_valid(platform::k_stdout)) ||
        (spells_stream(target, platform::k_stderr) &&
         !platform::standard_handle_valid(platform::k_stderr)))
        return EBADF;
    // Standard error first where its own name is given: the two streams may share a file and
    // still each have an offset of its own.
    const bool error_first = spells_stream(target, platform::k_stderr);
    const platform::handle order[] = {error_first ? platform::k_stderr : platform::k_stdout,
                                      error_first ? platform::k_stdout : platform::k_stderr};
    for (const platform::handle h : order) {
        if (stream != platform::k_invalid_handle || st.error != 0 ||
            !platform::standard_handle_valid(h))
            continue;
        const platform::file_status of_stream = platform::status_of_handle(h);
        if (of_stream.error == 0 && of_stream.identity == st.identity)
            stream = h;
    }
    if (stream != platform::k_invalid_handle) {
        h_ = stream;
        in_place_ = true;
        const platform::file_status of_stream = platform::status_of_handle(stream);
        cuts_torn_rows_ = of_stream.error == 0 && of_stream.kind == platform::file_kind::disk;
        return 0;
    }
    if (st.error == 0 && st.kind != platform::file_kind::disk) {
        const platform::open_result r =
            platform::open_file(target, platform::open_mode::write_only_create);
        if (r.h == platform::k_invalid_handle)
            return r.error;
        h_ = r.h;
        owned_ = in_place_ = true;
        return 0;
    }
    std::error_code ec;
    fs::path where(target);
    if (fs::is_symlink(fs::symlink_status(where, ec))) {
        // Replace the file the link names and keep the link.
        const fs::path resolved = fs::canonical(where, ec);
        if (!ec)
            where = resolved;
    }
    target_ = where.string();
    target_existed_ = st.error == 0;
    target_status_ = st;
    fs::path directory = where.parent_path();
    if (directory.empty())
        directory = ".";
    // Never more permission than the target's while the rows are written, and its owner and
    // group from the start; a new file gets what the umask leaves of 0666.
    constexpr std::uint32_t k_permission_bits = 0777;
    constexpr std::uint32_t k_new_file_mode = 0666;
    const std::uint32_t mode = target_existed_ ? st.mode & k_permission_bits : k_new_file_mode;
    platform::temporary_file t = platform::open_unnamed_temporary(directory.string(), mode);
    if (t.h == platform::k_invalid_handle && t.error == 0) {
        // Subtle: a signal between the file's creation and its slot would leave it behind.
        const platform::signals_held held;
        t.error = with_hidden_name(where, temporary_, [&](const std::string& name) {
            t = platform::create_named_temporary(name, mode);
            return t.error;
        });
        if (t.error == 0)
            slot_ = take_slot(temporary_.c_str());
    }
    if (t.h == platform::k_invalid_handle)
        return t.error != 0 ? t.error : EIO;
    h_ = t.h;
    owned_ = true;
    unnamed_ = t.unnamed;
    if (target_existed_) {
        platform::file_status now = st;
        now.mode &= k_permission_bits;
        if (const int error = platform::take_owner_and_mode(h_, now); error != 0) {
            discard();
            return error;
        }
    }
    return 0;
}

int replacing_file::write(std::string_view bytes) {
    const platform::io_result r = platform::write_all(h_, bytes.data(), bytes.size());
    if (r.bytes >= 0)
        return 0;
    if (cuts_torn_rows_ && r.partial > 0)
        platform::cut_back(h_, r.partial);
    return r.error;
}

int replacing_file::prepare() {
    if (in_place_)
        return 0;
    // The target's set-id bits too, which a write may have cleared; then the bytes on the disk
    // before the name is theirs, so that after a crash the target is the old file or the new one.
    if (target_existed_) {
        if (const int error = platform::take_owner_and_mode(h_, target_status_); error != 0)
            return error;
    }
    if (const int error = platform::sync_file(h_); error != 0)
        return error;
    // The names the commit takes, drawn now: the commit itself allocates nothing.
    linked_ = unnamed_ ? hidden_name(target_) : temporary_;
    kept_ = hidden_name(target_);
    return 0;
}

commit_outcome commit_outputs(std::span<replacing_file* const> outputs) {
    commit_outcome outcome;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (const int error = outputs[i]->prepare(); error != 0) {
            outcome.failed = static_cast<int>(i);
            outcome.error = error;
            return outcome;
        }
    }
    // Subtle: from the first link to the last rename nothing may stop the run half-way; a signal
    // that comes meanwhile is taken once every target is new, or every target is old again.
    const platform::signals_held held;
    enum class step : std::uint8_t { none, linked, created, replaced_keeping };
    step done[2] = {step::none, step::none};
    const std::size_t n = outputs.size() < 2 ? outputs.size() : 2;

    // Puts back what outputs 0..upto-1 replaced, and removes every name this commit made.
    auto undo = [&](std::size_t upto) {
        for (std::size_t k = n; k-- > 0;) {
            replacing_file& f = *outputs[k];
            if (k < upto && done[k] == step::replaced_keeping) {
                if (platform::rename_file(f.kept_, f.target_) != 0) {
                    outcome.kept_for = static_cast<int>(k);
                    outcome.kept = f.kept_;
                }
            } else if (k < upto && done[k] == step::created) {
                platform::remove_file(f.target_.c_str());
            } else if (done[k] == step::linked && f.unnamed_) {
                platform::remove_file(f.linked_.c_str());
            }
        }
    };
    auto fail = [&](std::size_t i, int error) {
        undo(i);
        outcome.failed = static_cast<int>(i);
        outcome.error = error;
        return outcome;
    };

    for (std::size_t i = 0; i < n; ++i) {
        replacing_file& f = *outputs[i];
        if (f.in_place_)
            continue;
        if (f.unnamed_) {
            if (const int error = platform::link_temporary(f.h_, f.linked_); error != 0)
                return fail(i, error);
        }
        done[i] = step::linked;
    }
    for (std::size_t i = 0; i < n; ++i) {
        replacing_file& f = *outputs[i];
        if (f.in_place_)
            continue;
        bool last = true;
        for (std::size_t k = i + 1; k < n; ++k)
            last = last && outputs[k]->in_place_;
        if (last) {
            if (const int error = platform::rename_file(f.linked_, f.target_); error != 0)
                return fail(i, error);
            done[i] = step::created; // nothing to put back: it is the last
            continue;
        }
        // A target replaced before another must be put back if the other fails: its old
        // contents keep a name until the end. The two names swapped at once where the file
        // system can; else a second link to the old file, then the rename over it.
        int error = platform::exchange_files(f.linked_, f.target_);
        if (error == 0) {
            f.kept_ = f.linked_;
            done[i] = step::replaced_keeping;
            continue;
        }
        if (error == ENOENT) {
            // No target (yet): the new file is created, and removed to put things back.
            error = platform::rename_file(f.linked_, f.target_);
            if (error != 0)
                return fail(i, error);
            done[i] = step::created;
            continue;
        }
        if (!platform::cannot_exchange(error))
            return fail(i, error);
        error = platform::link_file(f.target_, f.kept_);
        if (error == 0)
            error = platform::rename_file(f.linked_, f.target_);
        if (error != 0) {
            platform::remove_file(f.kept_.c_str());
            return fail(i, error);
        }
        done[i] = step::replaced_keeping;
    }
    // Every target is new: the old contents go, and so do the named temporary files' slots.
    for (std::size_t i = 0; i < n; ++i) {
        replacing_file& f = *outputs[i];
        if (done[i] == step::replaced_keeping)
            platform::remove_file(f.kept_.c_str());
        if (f.slot_ >= 0)
            g_temporaries[f.slot_] = nullptr;
        f.slot_ = -1;
        f.temporary_.clear();
    }
    return outcome;
}

void remove_temporary_files() {
    if (platform::current_process() != g_temporaries_owner)
        return;
    for (const char*& path : g_temporaries) {
        if (path != nullptr)
            platform::remove_file(path);
        path = nullptr;
    }
}

bool same_file(const std::string& a, const std::string& b) {
    const std::optional<platform::file_identity> ia = identity_of(a);
    const std::optional<platform::file_identity> ib = identity_of(b);
    if (ia && ib)
        return *ia == *ib;
    if (a == "-" || b == "-")
        return a == b;
    std::error_code ec;
    const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return pa == pb;
}

bool names_file_of(const std::string& path, platform::handle h) {
    const platform::file_status of_handle = platform::status_of_handle(h);
    if (of_handle.error != 0 || of_handle.kind != platform::file_kind::disk)
        return false;
    const std::optional<platform::file_identity> named = identity_of(path);
    return named && *named == of_handle.identity;
}

} // namespace omnidir::table
