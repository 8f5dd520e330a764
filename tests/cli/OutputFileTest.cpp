#include <gtest/gtest.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <new>
#include <set>

#include "host/cli/ImageFile.h"
#include "tests/cli/CliTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Everything under `dir`, links as links, with the bytes of each file.
std::set<std::pair<std::string, std::string>> Contents(const std::string& dir) {
    std::set<std::pair<std::string, std::string>> all;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        all.insert({entry.path(), entry.is_symlink() ? "-> " + fs::read_symlink(entry).string()
                                  : entry.is_directory() ? "folder"
                                                         : ReadBytes(entry.path())});
    return all;
}

// The wait status of a child process that runs `body`: exit 0 unless it throws.
int InChild(const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            body();
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

void SetLimit(int resource, rlim_t bytes) {
    const rlimit limit = {bytes, bytes};
    setrlimit(resource, &limit);
}

TEST(OutputFile, AWriteCutShortFailsAndKeepsTheOldFile) {
    ScratchDir dir, logs;
    WriteImageFile(dir / "in.png", FileKind::kPng, TestScene(63, 50, FileDepth::k8));
    for (const std::string& out : {dir / "out.exr", dir / "out.png"}) {
        SCOPED_TRACE(out);
        const auto run = [&](rlim_t limit) {  // SIGXFSZ as the program finds it
            return InChild([&] {
                SetLimit(RLIMIT_FSIZE, limit);
                dup2(open((logs / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
                execl(STARFILTER_RENDER_PROGRAM, "starfilter-render", "--plugin",
                      STARFILTER_EFFECT_MODULE, (dir / "in.png").c_str(), out.c_str(), nullptr);
                _exit(127);
            });
        };
        ASSERT_EQ(run(RLIM_INFINITY), 0) << ReadBytes(logs / "err");
        const auto complete = fs::file_size(out);
        WriteBytes(out, "previous");
        const auto before = Contents(dir / "");
        for (const rlim_t limit : {complete - 1, complete / 2}) {
            EXPECT_EQ(run(limit), 1 << 8) << limit;  // exit status 1
            EXPECT_EQ(ReadBytes(logs / "err"),
                      "starfilter-render: " + out + ": cannot write (File too large)\n");
            EXPECT_EQ(Contents(dir / ""), before);
        }
    }
}

// A signal while the file is written; one the process was started ignoring, as nohup starts it,
// does not end the run.
TEST(OutputFile, AnInterruptedWriteEndsAsTheSignalWouldAndLeavesNothing) {
    ScratchDir dir;
    for (const FileDepth depth : {FileDepth::k16, FileDepth::kFloat})
        for (const auto& [signal, ignored] :
             {std::pair{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGHUP, true}}) {
            SCOPED_TRACE(std::to_string(signal) + (ignored ? " ignored" : ""));
            WriteBytes(dir / "out", "previous");
            const auto before = Contents(dir / "");
            const int status = InChild([&, signal = signal, ignored = ignored] {
                if (ignored) ::signal(signal, SIG_IGN);
                WriteImageFile(dir / "out",
                               depth == FileDepth::kFloat ? FileKind::kExr : FileKind::kPng,
                               ImageInfo{63, 50, depth},
                               [&](int y, const FileRow&) { if (y == 20) raise(signal); });
            });
            if (ignored) {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(ReadImage(dir / "out").width, 63);
                EXPECT_EQ(dir.Entries(), 1);
            } else {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
                EXPECT_EQ(Contents(dir / ""), before);
            }
        }
}

// A write that fails (no file format holds zero pixels) leaves everything as it was; a good one
// changes only the picture at the final target.
TEST(OutputFile, TheUsersFileKeepsItsModeItsLinksAndAnyLegalName) {
    const std::string longest = std::string(251, 'n') + ".png";
    // The links are made in their order; the output as given, and the target that receives the
    // picture; the mode of a file at the target (0: none), the umask and the mode that results.
    const struct { const char* name; std::vector<std::pair<const char*, const char*>> links;
                   std::string path, target; mode_t existing, umask, mode; } cases[] = {
        {"private file stays private", {}, "out.png", "out.png", 0600, 022, 0600},
        {"new file under the umask", {}, "out.png", "out.png", 0, 027, 0640},
        {"chain of relative links", {{"sub/link", "../real.png"}, {"top", "sub/link"}}, "top",
         "real.png", 0644, 022, 0644},
        {"dangling link", {{"link", "sub/new.png"}}, "link", "sub/new.png", 0, 022, 0644},
        {"255-byte name", {}, longest, longest, 0644, 022, 0644},
    };
    const Image picture = TestScene(8, 6, FileDepth::k8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        fs::create_directory(dir / "sub");
        for (const auto& [link, to] : c.links) fs::create_symlink(to, dir / link);
        const std::string target = dir / c.target;
        if (c.existing) {
            WriteBytes(target, "previous");
            chmod(target.c_str(), c.existing);
        }
        const mode_t saved_mask = umask(c.umask);
        auto expected = Contents(dir / "");
        for (FileKind kind : {FileKind::kPng, FileKind::kExr})
            EXPECT_THROW(WriteImageFile(dir / c.path, kind, Image{}), ImageError);
        EXPECT_EQ(Contents(dir / ""), expected);
        WriteImageFile(dir / c.path, FileKind::kPng, picture);
        umask(saved_mask);
        expected.erase({target, "previous"});
        expected.insert({target, ReadBytes(target)});
        EXPECT_EQ(Contents(dir / ""), expected);
        EXPECT_EQ(ReadImage(target).rgba, picture.rgba);
        EXPECT_EQ(fs::status(target).permissions(), fs::perms(c.mode));
    }
}

// libpng's own buffers, two rows of a million 16-bit pixels here, taken as the header is read.
TEST(OutputFile, RunningOutOfMemoryInLibpngIsBadAlloc) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit and the sanitizer's shadow memory do not mix";
#endif
    ScratchDir dir;
    WriteRawPng(dir / "wide.png", 1000000, 1, PNG_COLOR_TYPE_GRAY, 16,
                std::vector<unsigned char>(2000000));
    const int status = InChild([&] {
        malloc_trim(0);  // what earlier tests gave back is no room for the rows
        long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%ld", &pages) != 1) _exit(3);
        std::fclose(statm);
        SetLimit(RLIMIT_AS, static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (2 << 20));
        try {
            ImageReader reader(dir / "wide.png");
        } catch (const std::bad_alloc&) {
            _exit(0);
        }
        _exit(2);
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
