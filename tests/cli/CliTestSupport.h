// Shared pieces of the command-line host's tests: a scratch folder, PNG layouts the program does
// not write itself, and a small scene.
#pragma once

#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/cli/Image.h"

// A fresh folder for one test, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = std::filesystem::temp_directory_path() / "starfilter-cli-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
        path_ = pattern;
    }
    ~ScratchDir() { std::error_code ignored; std::filesystem::remove_all(path_, ignored); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    long Entries() const { return std::distance(std::filesystem::directory_iterator(path_), {}); }

private:
    std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
    return {std::istreambuf_iterator<char>(std::ifstream(path, std::ios::binary).rdbuf()), {}};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A PNG of a libpng colour type and bit depth from packed big-endian rows. With fewer rows than
// `height` the file ends after them, so its header can claim a frame far bigger than the file.
inline void WriteRawPng(const std::string& path, int width, int height, int color_type,
                        int bit_depth, const std::vector<unsigned char>& samples,
                        int interlace = PNG_INTERLACE_NONE) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_compression_level(png, 0);  // stored rows reach the file as they are written
    png_set_IHDR(png, info, width, height, bit_depth, color_type, interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    const int rows = std::min<int>(height, static_cast<int>(samples.size() / row_bytes));
    for (int y = 0; y < rows; ++y) png_write_row(png, samples.data() + row_bytes * y);
    if (rows == height) png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

struct ProgramRun {
    int exit_code;
    std::string stdout_text, stderr_text;
};

// Runs a program through the shell; `prefix` is shell text before it (variables, ulimit, cd).
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::string& prefix = "") {
    ScratchDir scratch;
    std::string command = prefix + "'" + program + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    command += " >'" + scratch / "out" + "' 2>'" + scratch / "err" + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(scratch / "out"),
            ReadBytes(scratch / "err")};
}

// A small frame in file units: a dark gradient with three half-transparent lights (brighter
// than white in a float file), so every star type draws something.
inline Image TestScene(int width, int height, FileDepth depth) {
    const float full = depth == FileDepth::k8 ? 255.0f : depth == FileDepth::k16 ? 65535.0f : 1.0f;
    const auto sample = [&](float v) { return depth == FileDepth::kFloat ? v : std::round(v); };
    Image image{width, height, depth, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float t = static_cast<float>(x + y) / static_cast<float>(width + height);
            for (float level : {0.3f, 0.2f, 0.5f}) image.rgba.push_back(sample(t * level * full));
            image.rgba.push_back(full);
        }
    for (int i = 1; i <= 3; ++i) {
        float* p = image.Pixel(width * i / 4, height * i / 4);
        p[0] = p[1] = p[2] = depth == FileDepth::kFloat ? 4.0f : full;
        p[3] = sample(full * 0.5f);
    }
    return image;
}
