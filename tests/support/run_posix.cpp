/*
 * Starts vxhost in a forked child with its standard output and error on two pipes, collects both
 * until they close, and turns the child's end into a status, -1 for a signal. The one-argument
 * runVxhost runs it with default Restrictions, that is with no file size limit and without
 * dropping privileges. Under root, unprivilegedReaches checks beforehand, in a child of its own,
 * whether user nobody could start vxhost and read the given paths.
 */
#include "test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace vxtest {

unsigned long processId()
{
    return static_cast<unsigned long>(getpid());
}

CommandResult runVxhost(const std::vector<std::string>& args)
{
    return runVxhost(args, Restrictions{});
}

namespace {

// In a child about to run vxhost: become user and group nobody (65534), so
// that file permissions hold for it. False when that cannot be done.
bool dropToNobody()
{
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

} // namespace

bool unprivilegedReaches(const std::vector<std::string>& paths)
{
    // Not root: no child ever drops to nobody, so there is nothing to check.
    if (geteuid() != 0)
        return true;
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // The child uses _exit, which skips the atexit handlers and stdio flushing of the copied
        // test process.
        if (!dropToNobody() || access(VXHOST_PATH, X_OK) != 0)
            _exit(1);
        for (const std::string& path : paths)
            if (access(path.c_str(), R_OK) != 0)
                _exit(1);
        _exit(0);
    }
    int status = 0;
    // A wait interrupted by a signal is retried; any other wait failure counts as not reachable.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

CommandResult runVxhost(const std::vector<std::string>& args, const Restrictions& restrictions)
{
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (restrictions.fileSizeLimit >= 0) {
            const auto bytes = static_cast<rlim_t>(restrictions.fileSizeLimit);
            // Soft and hard limit are both set, so vxhost cannot raise the soft one again.
            const rlimit limit{bytes, bytes};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(127);
        }
        // Status 127 marks any set-up failure in the child, the same as a failed execv.
        if (restrictions.unprivileged && geteuid() == 0 && !dropToNobody())
            _exit(127);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        std::vector<char*> argv;
        std::string program = VXHOST_PATH;
        argv.push_back(program.data());
        // execv takes non-const char*: the copies give writable buffers that live until the
        // process image is replaced.
        std::vector<std::string> copies(args);
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // Without closing the parent's write ends, read would never return 0 and the loop would never
    // end.
    close(outPipe[1]);
    close(errPipe[1]);
    CommandResult result{0, {}, {}};
    // Both pipes are polled together, so a child blocked on a full stderr pipe is not left waiting
    // while only stdout is read.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    char chunk[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int k = 0; k < 2; ++k) {
            // POLLHUP counts too, so a closed pipe is read to its end (read gives 0) and dropped;
            // a negative fd, which poll ignores, marks it done.
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t n = read(fds[k].fd, chunk, sizeof chunk);
            if (n <= 0) {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            } else {
                (k == 0 ? result.out : result.err).append(chunk, static_cast<size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace vxtest
