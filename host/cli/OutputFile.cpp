#include "host/cli/OutputFile.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/cli/Image.h"

namespace {

// Big enough that PNG's small writes cost no system calls of their own; OpenEXR's rows of a
// wide picture go past it straight to the file.
constexpr std::size_t kBufferBytes = 256 * 1024;

// As many links as the kernel itself follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

// The temporary file's name is short and of fixed length, so that it fits wherever the target's
// own name fits, however long that is.
constexpr char kTemporaryName[] = ".starfilter-XXXXXX";

// What a signal handler needs to remove the temporary file: its path in static storage, and
// whether it is there to remove. Changed only with the signals blocked.
char g_temporary[PATH_MAX];
volatile sig_atomic_t g_armed = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[3];
struct sigaction g_previous_xfsz;

extern "C" void RemoveTemporaryAndEnd(int signal) {
    if (g_armed) unlink(g_temporary);
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    raise(signal);  // blocked until the handler returns, then ends the process as it would have
}

class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kEndingSignals) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t saved_;
};

// A signal the process was started ignoring (nohup's SIGHUP) stays ignored.
void InstallHandlers() {
    for (int i = 0; i < 3; ++i) {
        sigaction(kEndingSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler == SIG_IGN) continue;
        struct sigaction ending = {};
        ending.sa_handler = RemoveTemporaryAndEnd;
        sigemptyset(&ending.sa_mask);
        for (int s : kEndingSignals) sigaddset(&ending.sa_mask, s);
        sigaction(kEndingSignals[i], &ending, nullptr);
    }
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &g_previous_xfsz);
}

void RestoreHandlers() {
    for (int i = 0; i < 3; ++i) sigaction(kEndingSignals[i], &g_previous[i], nullptr);
    sigaction(SIGXFSZ, &g_previous_xfsz, nullptr);
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string Reason(int error) { return std::strerror(error); }

// The file a chain of symbolic links ends at, which need not exist yet.
std::string FinalTarget(const std::string& path) {
    std::string at = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat link;
        if (lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return at;
        char to[PATH_MAX];
        const ssize_t length = readlink(at.c_str(), to, sizeof to);
        if (length < 0 || length == static_cast<ssize_t>(sizeof to))
            throw ImageError(path + ": cannot follow the link (" +
                             Reason(length < 0 ? errno : ENAMETOOLONG) + ")");
        const std::string next(to, static_cast<std::size_t>(length));
        at = next[0] == '/' ? next : DirectoryOf(at) + next;
    }
    throw ImageError(path + ": cannot follow the link (" + Reason(ELOOP) + ")");
}

mode_t ModeFor(const std::string& target) {
    struct stat existing;
    if (stat(target.c_str(), &existing) == 0) return existing.st_mode & 0777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// pwrite until every byte is down; 0 or the errno of the failure.
int WriteAt(int fd, const char* bytes, std::size_t count, std::uint64_t offset) {
    while (count > 0) {
        const ssize_t done = pwrite(fd, bytes, count, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return done < 0 ? errno : EIO;
        bytes += done;
        count -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    return 0;
}

}  // namespace

OutputFile::OutputFile(const std::string& path)
    : name_(path), target_(FinalTarget(path)), buffer_(kBufferBytes) {
    const std::string pattern = DirectoryOf(target_) + kTemporaryName;
    if (pattern.size() >= sizeof g_temporary)
        throw ImageError(path + ": cannot create a file beside it (" + Reason(ENAMETOOLONG) + ")");
    const mode_t mode = ModeFor(target_);
    {
        SignalsBlocked blocked;
        std::memcpy(g_temporary, pattern.c_str(), pattern.size() + 1);
        fd_ = mkstemp(g_temporary);
        if (fd_ < 0)
            throw ImageError(path + ": cannot create a file beside it (" + Reason(errno) + ")");
        g_armed = 1;
        InstallHandlers();
    }
    fchmod(fd_, mode);  // mkstemp makes the file private
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) close(fd_);
    SignalsBlocked blocked;
    if (g_armed) unlink(g_temporary);
    g_armed = 0;
    RestoreHandlers();
}

void OutputFile::Write(const void* bytes, std::size_t count) {
    if (buffered_ + count > buffer_.size()) {
        Flush();
        if (count >= buffer_.size()) {
            if (!error_) error_ = WriteAt(fd_, static_cast<const char*>(bytes), count, start_);
            start_ += count;
            return;
        }
    }
    if (error_) return;
    std::memcpy(buffer_.data() + buffered_, bytes, count);
    buffered_ += count;
}

void OutputFile::Seek(std::uint64_t position) {
    Flush();
    start_ = position;
}

void OutputFile::Flush() {
    if (!error_ && buffered_ > 0) error_ = WriteAt(fd_, buffer_.data(), buffered_, start_);
    start_ += buffered_;
    buffered_ = 0;
}

void OutputFile::ThrowWriteError() const {
    throw ImageError(name_ + ": cannot write (" + Reason(error_) + ")");
}

void OutputFile::Commit() {
    Flush();
    if (failed()) ThrowWriteError();
    // On disk before the rename, so that a machine that stops right after it shows the old
    // picture or the new one, never an empty file; network and quota-bound file systems report
    // their late failures here and at close.
    if (fsync(fd_) != 0) error_ = errno;
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && !error_) error_ = errno;
    if (failed()) ThrowWriteError();
    SignalsBlocked blocked;
    if (std::rename(g_temporary, target_.c_str()) != 0)
        throw ImageError(name_ + ": cannot replace (" + Reason(errno) + ")");
    g_armed = 0;
}
