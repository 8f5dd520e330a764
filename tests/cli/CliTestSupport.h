// Shared pieces of the command-line host's tests: a scratch folder, raw PNG writing for the
// layouts the program does not write itself, and running the program.
#pragma once

#include <string>
#include <vector>

#include "host/cli/Image.h"

// A fresh folder for one test, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> Entries() const;

private:
    std::string path_;
};

// A PNG of the given libpng colour type and bit depth from packed big-endian samples.
void WriteRawPng(const std::string& path, int width, int height, int color_type, int bit_depth,
                 const std::vector<unsigned char>& samples);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

struct ProgramRun {
    int exit_code = -1;
    std::string stderr_text;
};
// Runs starfilter-render with these arguments (each passed as one word).
ProgramRun RunRenderer(const std::vector<std::string>& args);

// The largest difference between two images of one size, in file units. Renders of one input
// may differ in the last unit from run to run: the transform's rounding depends on the plan the
// DFT library picks, and the integer formats truncate right at the source value.
float LargestDifference(const Image& a, const Image& b);

// A small 8-bit frame with a dark gradient and a few saturated lights, so every star type
// draws something.
Image TestScene(int width, int height, FileDepth depth);
