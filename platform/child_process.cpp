// Child processes with fork(2) and a pipe; libraries with dlopen(3).
#include "platform/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os.h"

namespace omnidir::platform {
namespace {

// Every signal whose handler the parent set goes back to its default action: the parent's
// handlers clean up the parent's files, which are not the child's to remove.
void default_signal_actions() {
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP)
            continue;
        struct sigaction now {};
        if (::sigaction(sig, nullptr, &now) != 0)
            continue;
        const bool caught = (now.sa_flags & SA_SIGINFO) != 0 ||
                            (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN);
        if (!caught)
            continue;
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(sig, &fallback, nullptr);
    }
}

// A crash of the child is reported by the parent: it leaves no core file behind in the working
// directory.
void no_core_file() {
    struct rlimit none {};
    ::setrlimit(RLIMIT_CORE, &none);
}

void close_quietly(int fd) {
    if (fd >= 0)
        ::close(fd);
}

} // namespace

child_result run_in_child(child_work work, void* context) {
    child_result r;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        r.error = errno;
        return r;
    }
    // Subtle: a process started with SIGCHLD ignored has its children reaped by the system, and
    // the wait below would find none; the default action is restored until the child is waited
    // for.
    struct sigaction child_default {};
    child_default.sa_handler = SIG_DFL;
    struct sigaction inherited {};
    const bool restore = ::sigaction(SIGCHLD, &child_default, &inherited) == 0;
    // Every signal is held from before the fork until the child has its default actions: one
    // that came in between would run the parent's handler in the child.
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = ::fork();
    const int fork_error = errno;
    if (pid != 0)
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) {
        r.error = fork_error;
        close_quietly(ends[0]);
        close_quietly(ends[1]);
        if (restore)
            ::sigaction(SIGCHLD, &inherited, nullptr);
        return r;
    }
    if (pid == 0) {
        ::close(ends[0]);
        default_signal_actions();
        no_core_file();
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        end_child(work(context, ends[1]));
    }
    ::close(ends[1]);
    char buffer[65536];
    for (;;) {
        const io_result got = read_some(ends[0], buffer, sizeof buffer);
        if (got.bytes < 0) {
            r.error = got.error;
            break;
        }
        if (got.bytes == 0)
            break;
        r.output.append(buffer, static_cast<std::size_t>(got.bytes));
    }
    ::close(ends[0]);
    int status = 0;
    pid_t waited;
    do
        waited = ::waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    const int wait_error = errno;
    if (restore)
        ::sigaction(SIGCHLD, &inherited, nullptr);
    if (waited < 0) {
        if (r.error == 0)
            r.error = wait_error;
        return r;
    }
    if (WIFEXITED(status)) {
        r.exited = true;
        r.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
    }
    return r;
}

void end_child(int code) {
    ::_exit(code);
}

std::string signal_text(int signal) {
    const char* text = ::strsignal(signal);
    return text != nullptr ? text : "signal " + std::to_string(signal);
}

loaded_library load_library(const char* file_name) {
    loaded_library l;
    ::dlerror(); // no earlier error is taken for this one's
    l.library = ::dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
    if (l.library == nullptr) {
        const char* why = ::dlerror();
        l.error = why != nullptr ? why : "cannot be loaded";
    }
    return l;
}

void* library_symbol(void* library, const char* name) {
    return ::dlsym(library, name);
}

} // namespace omnidir::platform
