// An output in the making: a temporary file beside the output path's final target, written
// through a buffer that remembers the first failed write, and put in the target's place only
// when it is complete. Until then the file at the path stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class OutputFile {
public:
    // `path` as the user gave it; symbolic links on it are followed, so that their final target
    // receives the picture and the links stay. An existing target's permission bits carry over;
    // a new one gets 0666 less the umask. While the file exists, SIGINT, SIGTERM and SIGHUP
    // remove it before ending the process as they would have, and SIGXFSZ is ignored, so a file
    // size limit is a failed write. One at a time in a process. Throws ImageError.
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The path as the user gave it: every message names it, never the temporary file.
    const std::string& name() const { return name_; }

    // Writes and seeks never throw: after a failure they do nothing, and failed() says so.
    void Write(const void* bytes, std::size_t count);
    std::uint64_t Tell() const { return start_ + buffered_; }
    void Seek(std::uint64_t position);
    void Flush();
    bool failed() const { return error_ != 0; }
    // "NAME: cannot write (REASON)" for the first failed write.
    [[noreturn]] void ThrowWriteError() const;

    // Flushes, syncs and closes the file, checking each, and renames it over the target.
    void Commit();

private:
    std::string name_;
    std::string target_;
    int fd_ = -1;
    int error_ = 0;               // errno of the first failed write
    std::uint64_t start_ = 0;     // file offset of buffer_[0]
    std::size_t buffered_ = 0;
    std::vector<char> buffer_;
};
