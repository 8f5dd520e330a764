/*
 * Test helpers for the command-line renderer: a temporary folder that deletes itself, raw PNG and
 * byte-file writers, a runner that launches the renderer through the shell, a synthetic scene and
 * an image comparison. RunRenderer uses ScratchDir and ReadBytes to capture the program's error
 * text. TestScene and LargestDifference share the Image layout of four floats per pixel in red,
 * green, blue, alpha order.
 */
#include "tests/cli/CliTestSupport.h"

#include <png.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    // mkdtemp fills in the trailing XXXXXX of this buffer in place and creates the folder, so
    // path_ takes the filled-in name; on failure the constructor throws and no destructor runs.
    std::string pattern = (fs::temp_directory_path() / "starfilter-cli-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    return names;
}

void WriteRawPng(const std::string& path, int width, int height, int color_type, int bit_depth,
                 const std::vector<unsigned char>& samples) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot create " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bit_depth, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Every row gets the same length, the sample count divided by height; a 1 × 1 16-bit RGB pixel
    // gives 6 bytes.
    const std::size_t row_bytes = samples.size() / height;
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(samples.data() + row_bytes * y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const std::string& path) { return fs::exists(path); }

ProgramRun RunRenderer(const std::vector<std::string>& args) {
    ScratchDir scratch;
    const std::string err = scratch / "stderr";
    // The program and each argument are wrapped in single quotes so the shell passes spaces
    // through unchanged.
    std::string command = "'" STARFILTER_RENDER_PROGRAM "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    // Standard output is discarded; standard error goes to a scratch file, which is read back
    // before the folder is removed on return.
    command += " >/dev/null 2>'" + err + "'";
    const int status = std::system(command.c_str());
    ProgramRun run;
    // std::system yields a wait status here; a run ended by a signal rather than an exit reports
    // -1.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.stderr_text = ReadBytes(err);
    return run;
}

Image TestScene(int width, int height, FileDepth depth) {
    const float full = depth == FileDepth::k8 ? 255.0f : depth == FileDepth::k16 ? 65535.0f : 1.0f;
    Image image;
    image.width = width;
    image.height = height;
    image.depth = depth;
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = image.Pixel(x, y);
            // A diagonal ramp from 0 at the top left: in an 8 × 8 frame, pixel (4, 4) has t = 0.5
            // and 8-bit red round(0.5 · 0.3 · 255) = round(38.25) = 38.
            const float t = static_cast<float>(x + y) / static_cast<float>(width + height);
            const float level[3] = {0.3f, 0.2f, 0.5f};
            for (int c = 0; c < 3; ++c) {
                p[c] = t * level[c] * full;
                if (depth != FileDepth::kFloat) p[c] = std::round(p[c]);
            }
            p[3] = full;
        }
    // On a 4 × 3 frame the three lights fall at (1, 1), (2, 1) and (3, 2).
    const int lights[3][2] = {{width / 4, height / 3}, {width / 2, height / 2},
                              {width * 3 / 4, height * 2 / 3}};
    for (const auto& light : lights) {
        float* p = image.Pixel(light[0], light[1]);
        p[0] = p[1] = p[2] = full;
        // Half alpha: 127.5 rounds away from zero to 128 at 8 bits, 32767.5 to 32768 at 16 bits.
        p[3] = full * 0.5f;
        if (depth != FileDepth::kFloat) p[3] = std::round(p[3]);
    }
    return image;
}

float LargestDifference(const Image& a, const Image& b) {
    // Mismatched sizes give infinity, so any tolerance check fails.
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
        return std::numeric_limits<float>::infinity();
    float largest = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) {
        const float d = std::fabs(a.rgba[i] - b.rgba[i]);
        if (!(d <= largest)) largest = d;  // NaN counts as largest
    }
    return largest;
}
