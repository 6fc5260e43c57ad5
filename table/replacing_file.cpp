// Outputs written beside their targets and renamed over them at the end.
#include "table/replacing_file.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace omnidir::table {
namespace {

namespace fs = std::filesystem;

// The rows and the plot: at most two temporary files at a time. Plain pointers into the owners'
// strings, so that an end without unwinding can remove them without allocating.
constexpr int k_temporary_slots = 2;
// Writes an output to a temporary file in the target's directory and renames it over the target on
// commit, so an output given up before then leaves the old file as it was. open creates the file
// and commit closes and renames it; discard, also run by the destructor, drops what was not
// committed. Standard output and targets that are not regular files are written directly. This
// table holds the names of live temporaries for remove_temporary_files.
const char* g_temporaries[k_temporary_slots] = {};

// Stores the pointer, not a copy: the string must stay unchanged until its slot is cleared.
// Returns -1 when no slot is free.
int take_slot(const char* path) {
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

// Writes the seed in base 36, lowest digit first; the -1 leaves out the terminating null. A seed
// of 37 gives "bbaaaaaa".
std::string name_suffix(std::uint64_t seed) {
    static constexpr char k_letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (int i = 0; i < 8; ++i) {
        s.push_back(k_letters[seed % (sizeof k_letters - 1)]);
        seed /= sizeof k_letters - 1;
    }
    return s;
}

int error_of(const std::error_code& ec) {
    return ec.category() == std::generic_category() || ec.category() == std::system_category()
               ? ec.value()
               : EIO;
}

} // namespace

replacing_file::~replacing_file() {
    discard();
}

void replacing_file::discard() {
    if (stream_ != nullptr && stream_ != stdout)
        std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty())
        std::remove(temporary_.c_str());
    // The slot points into temporary_, so it is emptied before that string is cleared.
    if (slot_ >= 0)
        g_temporaries[slot_] = nullptr;
    slot_ = -1;
    temporary_.clear();
}

int replacing_file::open(const std::string& target) {
    discard();
    target_ = target;
    if (target == "-") {
        stream_ = stdout;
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
    const fs::file_status st = fs::status(where, ec);
    // A device or pipe must be written in place, not replaced by a rename. temporary_ stays empty,
    // which tells commit to stop after closing.
    if (fs::exists(st) && !fs::is_regular_file(st)) {
        errno = 0;
        stream_ = std::fopen(target.c_str(), "w");
        return stream_ != nullptr ? 0 : (errno != 0 ? errno : EIO);
    }
    target_ = where.string();
    const fs::path directory = where.parent_path();
    // Built by appending: GCC 12 at -O3 takes "." + string&& for an overlapping copy.
    std::string stem = ".";
    stem += where.filename().string();
    stem += '.';
    // The object's address keeps two outputs opened at the same clock reading from starting with
    // the same name.
    std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        reinterpret_cast<std::uintptr_t>(this);
    int error = EEXIST;
    // Only a name already taken is tried again; another error, such as a missing directory, ends
    // the loop at once.
    for (int attempt = 0; attempt < k_name_attempts && error == EEXIST; ++attempt) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        // Drops the low bits, which in a generator of this kind repeat after short periods.
        const std::string name = (directory / (stem + name_suffix(seed >> 20))).string();
        errno = 0;
        // "x": created here, never an existing file taken over.
        stream_ = std::fopen(name.c_str(), "wx");
        if (stream_ != nullptr) {
            temporary_ = name;
            slot_ = take_slot(temporary_.c_str());
            return 0;
        }
        error = errno != 0 ? errno : EIO;
    }
    return error;
}

int replacing_file::commit() {
    if (stream_ == nullptr)
        return 0;
    if (stream_ == stdout) {
        stream_ = nullptr;
        return std::fflush(stdout) == 0 ? 0 : (errno != 0 ? errno : EIO);
    }
    errno = 0;
    // Closing writes out the last buffered data, so a full disk may show up only here. The result
    // is checked before the rename, while the old target is still whole.
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (closed != 0) {
        const int error = errno != 0 ? errno : EIO;
        discard();
        return error;
    }
    if (temporary_.empty())
        return 0;
    std::error_code ec;
    const fs::file_status old = fs::status(target_, ec);
    if (!ec && fs::exists(old)) {
        // Set before the rename, so the target never appears with the temporary's own permissions.
        fs::permissions(temporary_, old.permissions(), ec);
        if (ec) {
            discard();
            return error_of(ec);
        }
    }
    fs::rename(temporary_, target_, ec);
    if (ec) {
        discard();
        return error_of(ec);
    }
    // The temporary name no longer exists after the rename, so both records of it are dropped and
    // no later cleanup acts on it.
    if (slot_ >= 0)
        g_temporaries[slot_] = nullptr;
    slot_ = -1;
    temporary_.clear();
    return 0;
}

void remove_temporary_files() {
    for (const char*& path : g_temporaries) {
        if (path != nullptr)
            std::remove(path);
        path = nullptr;
    }
}

bool same_file(const std::string& a, const std::string& b) {
    if (a == "-" || b == "-")
        return a == b;
    std::error_code ec;
    // Compares the files themselves, so two links to one file count as the same.
    if (fs::exists(a, ec) && fs::exists(b, ec))
        return fs::equivalent(a, b, ec);
    // With at least one file not there yet, only the paths can be compared, made absolute and
    // normalised: "./a.csv" matches "a.csv".
    const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return pa == pb;
}

} // namespace omnidir::table
