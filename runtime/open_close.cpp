// Opening and closing units.
#include "runtime/open_close.h"

#include <new>
#include <string>

#include "platform/os.h"
#include "platform/process.h"
#include "runtime/diagnostics.h"
#include "runtime/file_naming.h"
#include "runtime/held_files.h"
#include "runtime/input_records.h"
#include "runtime/line_feed_table.h"
#include "runtime/record_output.h"
#include "runtime/run_lock.h"
#include "runtime/termination.h"
#include "runtime/unit_table.h"

namespace omnidir {
namespace {

constexpr std::size_t k_block_size = 1024;
constexpr int k_access_formatted_sequential = 3;
constexpr int k_access_device = 1;

// Where the connection's bytes come from or go to, once its name is known.
struct connection_target {
    std::string name;
    platform::handle h = platform::k_invalid_handle; // a standard handle, or none: open by name
    int device_code = -1;
    bool per_statement = false;
    // Held against other runs while connected: a disk file the run names to write to (the log
    // the OPEN statement names, the file FORT6 names for unit 6).
    bool exclusive = false;
};

bool has_wildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

status status_of_open_error(int error) {
    switch (platform::classify_open_error(error)) {
    case platform::open_failure::not_found:
        return status::file_not_found;
    case platform::open_failure::too_many_files:
        return status::too_many_open_files;
    case platform::open_failure::access_denied:
        return status::access_not_allowed;
    case platform::open_failure::no_device:
        return status::no_such_device;
    case platform::open_failure::already_exists:
        return status::file_already_exists;
    case platform::open_failure::bad_name:
        return status::file_name_error;
    case platform::open_failure::other:
        break;
    }
    return status::open_failure;
}

platform::handle standard_handle_of(int device_code) {
    switch (device_code) {
    case k_device_stdout:
    case k_device_user:
        return platform::k_stdout;
    case k_device_stdin:
        return platform::k_stdin;
    case k_device_stderr:
        return platform::k_stderr;
    default:
        return platform::k_invalid_handle;
    }
}

// Turns an explicit name (or none) into what the connection opens.
status compute_filename(unit_block& u, const std::string* explicit_name, connection_target& t) {
    std::string name;
    if (explicit_name != nullptr) {
        name = trim_name(*explicit_name);
    } else {
        const std::string var = "FORT" + std::to_string(u.number);
        if (const char* v = platform::environment(var.c_str()); v != nullptr && v[0] != '\0') {
            // An environment override is a file, whatever it is called. Every unit but the
            // console input writes to it.
            t.name = trim_name(v);
            t.exclusive = u.number != 5;
            if (!t.name.empty())
                return status::ok;
        }
        if (u.number == 5) {
            t.name = "CONIN$";
            t.h = platform::k_stdin;
            t.device_code = k_device_stdin;
        } else if (u.number == 6) {
            t.name = "CONOUT$";
            t.h = platform::k_stdout;
            t.device_code = k_device_stdout;
        } else if (u.number == 0) {
            t.name = "CONOUT$";
            t.h = platform::k_stderr;
            t.device_code = k_device_stdout;
        }
        if (!t.name.empty())
            return status::ok;
    }
    if (name.empty() && u.blank_name_substitution) {
        if (auto s = substitute_blank_name(u, name); failed(s))
            return s;
    }
    const special_device dev = for__is_special_device(name);
    if (dev.code != -1) {
        t.name = dev.name;
        t.device_code = dev.code;
        t.per_statement = dev.per_statement;
        t.h = standard_handle_of(dev.code);
        if (dev.code == k_device_nul)
            t.name = dev.name;
        return status::ok;
    }
    t.name = name;
    return status::ok;
}

// An open can wait (a FIFO for its other end): never with the run lock held, so that a console
// event can end the run meanwhile.
platform::open_result open_waiting(const std::string& path, platform::open_mode mode) {
    note_wait_outside_reads();
    blocking_call wait;
    return platform::open_file(path, mode);
}

// Opens the target by name, with the read-only and write-only retries.
status open_by_name(unit_block& u, const connection_target& t) {
    std::string path = t.name;
    if (t.device_code == k_device_nul)
        path = "/dev/null";
    if (has_wildcard(path))
        return status::file_name_error;
    if (path.empty())
        return status::file_not_found;
    platform::open_result r = open_waiting(path, platform::open_mode::read_write_create);
    if (r.h == platform::k_invalid_handle) {
        r = open_waiting(path, platform::open_mode::read_only);
        if (r.h != platform::k_invalid_handle) {
            u.read_only = true;
        } else {
            r = open_waiting(path, platform::open_mode::write_only_create);
            if (r.h != platform::k_invalid_handle)
                u.write_only = true;
        }
    }
    if (r.h == platform::k_invalid_handle) {
        const status s = status_of_open_error(r.error);
        if (s == status::open_failure)
            u.last_os_error = r.error;
        return s;
    }
    u.h = r.h;
    return status::ok;
}

// Whether a writing connection to the file would destroy what the run is reading or has
// written: the file standard input reads or a unit reads by name (it would be replaced while it
// is read), or the disk file standard output or standard error writes (its first record would
// cut that stream's bytes and the stream would then write over the records). A terminal, a pipe
// or /dev/null behind a standard stream is no such file. 0 when it is none of them, the busy
// error when it is one, or the error that keeps a standard stream's file from being known.
int in_use_error(const platform::file_identity& id) {
    for (const platform::handle h : {platform::k_stdin, platform::k_stdout, platform::k_stderr}) {
        if (!platform::standard_handle_valid(h))
            continue;
        const platform::kind_result k = platform::kind_of(h);
        if (k.error != 0)
            return k.error;
        if (k.kind == platform::file_kind::disk && k.identity == id)
            return platform::file_busy_error();
    }
    return find_unit_reading(id) != nullptr ? platform::file_busy_error() : 0;
}

// A disk file the run writes to is its alone while connected. The connection stops here, before
// it changes a byte of the file, when the file is one the run reads or a standard stream writes,
// or another run holds it (two runs on one file would interleave their records); a file this run
// already holds (FORT6 naming the log) goes on. The lock goes with the descriptor at the close.
status hold_for_writing(unit_block& u, const platform::file_identity& id) {
    int err = in_use_error(id);
    if (err == 0)
        err = hold_file(u.h, id);
    if (err != 0) {
        u.last_os_error = err;
        return status::open_failure;
    }
    u.holds_file = true;
    u.held_identity = id;
    return status::ok;
}

// A console name whose standard handle was closed at start is the controlling terminal.
status open_terminal_for(unit_block& u) {
    platform::open_result r{};
    {
        note_wait_outside_reads();
        blocking_call wait;
        r = platform::open_terminal();
    }
    if (r.h == platform::k_invalid_handle)
        return status::no_such_device;
    u.h = r.h;
    return status::ok;
}

// Units share line state by name, compared exactly: the console input joins the console output
// when it is a terminal, and so does a unit connected to the device CON, which the device table
// matches in any case and with any extension (con, con., Con.txt). Every other name keeps its
// typed text as its key: conout$ in lower case is a connection with an entry of its own.
std::string line_feed_name(const unit_block& u) {
    if (u.name == "CONIN$" && u.character_device)
        return "CONOUT$";
    if (u.per_statement_handle && u.device_code == k_device_stdout)
        return "CONOUT$";
    return u.name;
}

// The connection proper, once the name is known.
status open_proc(unit_block& u, const connection_target& t, carriage_control cc) {
    u.name = t.name;
    u.named = true;
    if (u.record_count == 0)
        u.record_count = 1;
    u.formatted = true;
    u.device_code = t.device_code;
    u.per_statement_handle = t.per_statement;
    u.access_kind = t.device_code != -1 ? k_access_device : k_access_formatted_sequential;
    u.record_length = u.connected_record_length = k_default_record_length;
    u.extendable = true;
    u.cc = cc;

    if (t.h != platform::k_invalid_handle && platform::standard_handle_valid(t.h)) {
        u.h = t.h;
        u.standard_handle = true;
    } else if (t.h != platform::k_invalid_handle) {
        if (auto s = open_terminal_for(u); failed(s))
            return s;
    } else if (auto s = open_by_name(u, t); failed(s)) {
        return s;
    }

    // Subtle: without the kind an existing file would not be marked for replacement, and the
    // run would write its records over the old ones, leaving their tail behind.
    const platform::kind_result k = platform::kind_of(u.h);
    if (k.error != 0) {
        u.last_os_error = k.error;
        return status::open_failure;
    }
    const platform::file_kind kind = k.kind;
    u.disk_file = kind == platform::file_kind::disk;
    if (t.exclusive && u.disk_file && !u.standard_handle) {
        if (auto s = hold_for_writing(u, k.identity); failed(s))
            return s;
    } else if (u.disk_file && !u.standard_handle) {
        u.reads_file = true;
        u.read_identity = k.identity;
    }
    u.character_device = kind == platform::file_kind::character;
    u.writes_may_wait = !u.disk_file && !k.discards;
    choose_read_mode(u);
    if (u.cc == carriage_control::undecided)
        u.cc = u.access_kind == k_access_device || u.character_device ? carriage_control::console
                                                                      : carriage_control::list;
    u.rtype = u.cc == carriage_control::none ? record_type::stream : record_type::stream_lf;
    if (u.cc != carriage_control::none)
        u.record_length += 1;
    if (u.cc == carriage_control::console)
        u.record_length += k_console_reserve;

    if (auto s = for__add_to_lf_table(u, line_feed_name(u)); failed(s))
        return s;
    if (u.lf->pending && u.lf->pending_owner != &u) {
        if (auto s = flush_pending(u); failed(s))
            return s;
    }
    // A handle in append mode writes every record at the end of the file, wherever its offset
    // stands (a fresh `>>` reads 0 until the first write): the old contents stay, and nothing is
    // ever cut. Any other disk file is replaced from where its first record begins.
    if (u.disk_file && !k.appends)
        u.truncate_after_write = true;

    try {
        u.buffer.assign(std::max(k_block_size, u.record_length) + 2, ' ');
    } catch (const std::bad_alloc&) {
        return status::insufficient_memory;
    }
    u.opened = true;
    for__l_exit_hand_decl = true;
    return status::ok;
}

void clear_block(unit_block& u) {
    const std::int32_t number = u.number;
    const bool busy = u.busy;
    control_block* holder = u.holder;
    const statement_kind kind = u.kind;
    u = unit_block{};
    u.number = number;
    u.busy = busy;
    u.holder = holder;
    u.kind = kind;
}

// Option bits of the open statement's flags word.
void apply_open_flags(unit_block& u, std::uint32_t flags) {
    u.statement_flags = flags;
    u.connect_flags = flags & flag_bit::at_connect;
    const bool compat = (flags & flag_bit::pending_record_mode) != 0;
    u.compatibility = compat;
    u.specific_open_messages = compat;
    u.blank_name_substitution = compat;
    u.names_literal = (flags & flag_bit::no_conversion_report) != 0;
    u.pad = (flags & flag_bit::line_tracking) != 0;
}

struct open_request {
    const char* file = nullptr;
    std::size_t file_length = 0;
    bool file_given = false;
    std::int32_t open_status = 0;
};

status open_args(const std::uint8_t* keywords, const arg_slot* values, open_request& r) {
    for (const std::uint8_t* k = keywords; k[0] != data_type::end_of_list; k += 4) {
        const std::uint8_t type = k[0];
        const std::uint8_t mode = k[1];
        const std::uint8_t key = k[2];
        if (key < open_keyword::first || key > open_keyword::last)
            return status::invalid_argument;
        std::size_t length = 0;
        const char* text = nullptr;
        std::intptr_t value = 0;
        if (mode == transfer_mode::length_address) {
            length = *values++;
            text = reinterpret_cast<const char*>(*values++);
        } else if (mode == transfer_mode::by_value) {
            value = static_cast<std::intptr_t>(*values++);
        } else {
            return status::invalid_argument;
        }
        if (key == open_keyword::file || key == open_keyword::name) {
            if (type != data_type::character)
                return status::open_keyword_value_error;
            r.file = text;
            r.file_length = length;
            r.file_given = true;
        } else if (key == open_keyword::status) {
            if (type == data_type::character)
                return status::open_keyword_value_error; // given as a code by every caller
            r.open_status = static_cast<std::int32_t>(value);
        }
        // Other keywords take no part in the connections of this system.
    }
    return status::ok;
}

} // namespace

status connect_console_block(unit_block& u, const char* name, carriage_control cc) {
    connection_target t;
    t.name = name;
    t.device_code = std::string_view(name) == "CONIN$" ? k_device_stdin : k_device_stdout;
    t.h = standard_handle_of(t.device_code);
    return open_proc(u, t, cc);
}

status for__open_default(unit_block& u) {
    apply_open_flags(u, u.statement_flags);
    connection_target t;
    if (auto s = compute_filename(u, nullptr, t); failed(s))
        return s;
    return open_proc(u, t, carriage_control::undecided);
}

status for_open(control_block& cb, std::int32_t unit, std::uint32_t flags,
                const std::uint8_t* keywords, const arg_slot* values) {
    unit_block* u = nullptr;
    if (auto s = for__acquire_lun(unit, u, &cb, statement_kind::open); failed(s)) {
        if ((flags & flag_bit::status_return) != 0)
            return s;
        if (u != nullptr && s != status::recursive_io)
            for__release_lun(*u);
        return for__issue_diagnostic(s, {unit, "unknown"});
    }
    apply_open_flags(*u, flags);
    open_request req;
    if (auto s = open_args(keywords, values, req); failed(s))
        return for__io_return(io_action::release, s, u);
    if (u->opened) {
        // Reopening a connected unit is not a statement this system makes.
        return for__release_lun(*u);
    }
    std::string name;
    if (req.file_given && req.file != nullptr)
        name.assign(req.file, req.file_length);
    connection_target t;
    status s = compute_filename(*u, req.file_given ? &name : nullptr, t);
    t.exclusive = true;
    if (!failed(s))
        s = open_proc(*u, t, carriage_control::undecided);
    if (failed(s)) {
        // The report names the file as it was computed, even though the block is cleared.
        const int os_error = u->last_os_error;
        discard_connection(*u);
        if (!t.name.empty()) {
            u->name = t.name;
            u->named = true;
        }
        u->last_os_error = os_error;
        return for__io_return(io_action::release, s, u);
    }
    return for__release_lun(*u);
}

status for__close_proc(unit_block& u, bool at_exit) {
    status result = status::ok;
    if (u.cc == carriage_control::console && u.lf != nullptr && u.lf->owes_line_feed()) {
        unit_block* owner = u.lf->line_feed_owner != nullptr ? u.lf->line_feed_owner : &u;
        const char lf = '\n';
        if (for__write_output(owner, &lf, 1) < 0) {
            u.last_os_error = owner->last_os_error;
            result = status::close_error;
        }
        u.lf->clear_line_feed();
    }
    if (u.formatted && u.lf != nullptr) {
        u.lf->pending = false;
        u.lf->pending_owner = nullptr;
        for__rm_from_lf_table(u);
    }
    if (u.h != platform::k_invalid_handle) {
        if (!u.standard_handle) {
            if (int err = platform::close_file(u.h); err != 0 && result == status::ok) {
                u.last_os_error = err;
                result = status::close_error;
            }
        } else if (u.h == platform::k_stdin && u.read_ahead > 0) {
            if (int err = give_back_read_ahead(u); err != 0 && result == status::ok) {
                u.last_os_error = err;
                result = status::close_error;
            }
        }
    }
    u.h = platform::k_invalid_handle;
    u.holds_file = false; // the lock went with the handle
    u.reads_file = false;
    if (result == status::ok) {
        // A failed close keeps the name for its report, which the caller issues.
        u.named = false;
        u.name.clear();
    }
    u.buffer = {};
    u.lis = {};
    if (at_exit) {
        u.opened = false;
    } else {
        const int os_error = u.last_os_error;
        clear_block(u);
        u.last_os_error = os_error;
    }
    return result;
}

void discard_connection(unit_block& u) {
    if (u.lf != nullptr)
        for__rm_from_lf_table(u);
    if (u.h != platform::k_invalid_handle && !u.standard_handle)
        platform::close_file(u.h);
    clear_block(u);
}

} // namespace omnidir
