// The floor under the batch speed script's figures: a program that makes the system calls omnidir
// makes for a session, per line, and does none of the work between them. Standard input from a
// regular file is read in blocks with the offset put back after every line (one lseek); from a
// pipe each line is taken with one read after a look with tee(2) into a private pipe. Per pair it
// writes the echo and the result to the log file (when the first line answers y, the second
// names the file) and the prompt and the result to standard output: one write each, as omnidir
// does, with the same bytes for every pair. Its user CPU per line bounds what omnidir can reach
// on the same machine.
//
// With --waiting-thread it also starts, before the session, a second thread that waits for the
// console's signals (SIGINT, SIGQUIT, SIGHUP) in sigwait, as omnidir's event thread does: the
// kernel's own share of a call then grows in every process with a second thread (the descriptor
// table is shared, so each call takes the file by reference and a regular file's position under
// its lock), and omnidir cannot go below that floor.
//
// Usage: batch_floor [--waiting-thread] < session
// (batch_floor_threaded is the same program with the waiting thread always on, for FLOOR=.)
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t k_block = 1030;
constexpr std::size_t k_peek = 64 * 1024;
constexpr char k_echo[] = " Omnidirectional beamwidth:    30.00 Pointing (Theta):   90.00\r\n";
constexpr char k_result[] = " Omni pattern directivity:       5.64\r\n";
constexpr char k_console[] = " Enter beamwidth, pointing (Theta) (0 terminates) \r\n"
                             " Omni pattern directivity:       5.64\r";

bool g_regular = false;
int g_peek_ends[2] = {-1, -1};
std::vector<char> g_block(k_peek);
std::vector<char> g_taken(k_peek); // what a read from the pipe takes, as seen
std::size_t g_begin = 0;           // unread bytes of g_block: [g_begin, g_end)
std::size_t g_end = 0;
off_t g_offset = 0;

// The next line, without its line end; false at the end of input.
bool next_line(std::string& line) {
    line.clear();
    for (;;) {
        if (g_begin == g_end) {
            ssize_t n;
            if (g_regular) {
                n = ::read(0, g_block.data(), k_block);
            } else {
                n = ::tee(0, g_peek_ends[1], k_peek, 0);
                if (n > 0 &&
                    ::read(g_peek_ends[0], g_block.data(), static_cast<std::size_t>(n)) != n)
                    return false;
            }
            if (n <= 0)
                return !line.empty();
            g_begin = 0;
            g_end = static_cast<std::size_t>(n);
        }
        const char* from = g_block.data() + g_begin;
        const void* lf = std::memchr(from, '\n', g_end - g_begin);
        const std::size_t take =
            lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1
                          : g_end - g_begin;
        if (!g_regular && ::read(0, g_taken.data(), take) != static_cast<ssize_t>(take))
            return false;
        line.append(from, take - (lf != nullptr ? 1 : 0));
        g_begin += take;
        if (g_regular) {
            g_offset += static_cast<off_t>(take);
            ::lseek(0, g_offset, SEEK_SET);
        }
        if (lf != nullptr)
            return true;
    }
}

void* wait_for_console_signals(void* set) {
    int sig = 0;
    for (;;)
        if (sigwait(static_cast<sigset_t*>(set), &sig) != 0)
            return nullptr;
}

bool write_all(int fd, const char* bytes, std::size_t n) {
    return ::write(fd, bytes, n) == static_cast<ssize_t>(n);
}

} // namespace

int main(int argc, char** argv) {
    static sigset_t console_signals;
#ifndef BATCH_FLOOR_WAITING_THREAD
#define BATCH_FLOOR_WAITING_THREAD 0
#endif
    if (BATCH_FLOOR_WAITING_THREAD || (argc > 1 && std::strcmp(argv[1], "--waiting-thread") == 0)) {
        sigemptyset(&console_signals);
        sigaddset(&console_signals, SIGINT);
        sigaddset(&console_signals, SIGQUIT);
        sigaddset(&console_signals, SIGHUP);
        pthread_t waiting;
        if (pthread_sigmask(SIG_BLOCK, &console_signals, nullptr) != 0 ||
            pthread_create(&waiting, nullptr, wait_for_console_signals, &console_signals) != 0) {
            std::perror("batch_floor: the waiting thread");
            return 1;
        }
    }
    struct stat st {};
    g_regular = ::fstat(0, &st) == 0 && S_ISREG(st.st_mode);
    if (!g_regular && ::pipe2(g_peek_ends, O_CLOEXEC) != 0) {
        std::perror("batch_floor: pipe2");
        return 1;
    }
    std::string line;
    if (!next_line(line))
        return 1;
    int log = -1;
    if (line.find_first_of("yY") != std::string::npos) {
        if (!next_line(line))
            return 1;
        log = ::open(line.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (log < 0) {
            std::perror("batch_floor: open");
            return 1;
        }
    }
    while (next_line(line)) {
        if (line == "0 0")
            break;
        if (log >= 0 && !write_all(log, k_echo, sizeof k_echo - 1))
            return 1;
        if (!write_all(1, k_console, sizeof k_console - 1))
            return 1;
        if (log >= 0 && !write_all(log, k_result, sizeof k_result - 1))
            return 1;
    }
    return 0;
}
