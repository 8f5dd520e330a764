#include "host/cli/PngFile.h"

#include <png.h>

#include "host/cli/PixelConversion.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// libpng reports errors by longjmp; these pieces keep every object with a destructor out of the
// frames it jumps across.
struct PngMessage {
    char text[200] = {0};
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngMessage*>(png_get_error_ptr(png));
    std::snprintf(sink->text, sizeof sink->text, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenForReading(const std::string& path) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) throw ImageError(path + ": cannot open (" + std::strerror(errno) + ")");
    png_byte signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        throw ImageError(path + ": not a PNG image");
    return file;
}

class PngReader {
public:
    PngReader(const std::string& path) : path_(path), file_(OpenForReading(path)) {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message_, OnPngError, OnPngWarning);
        if (png_) info_ = png_create_info_struct(png_);
        if (!png_ || !info_) throw ImageError(path + ": cannot start the PNG decoder");
    }
    ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // Reads the header and sets up the expansion to RGBA.
    ImageInfo Start() {
        if (!StartRaw()) Fail();
        if (unsupported_)
            throw ImageError(path_ + ": " + unsupported_ +
                             " PNG images are not supported (8 or 16 bits grey, RGB or RGBA)");
        return info;
    }

    // Decodes all rows into `rows` (RGBA, 8 or 16 bits, big-endian) and reads to the end.
    void Finish(png_bytepp rows) {
        if (!FinishRaw(rows)) Fail();
    }

    ImageInfo info;

private:
    bool StartRaw() {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_init_io(png_, file_.get());
        png_set_sig_bytes(png_, 8);
        png_read_info(png_, info_);
        const int colorType = png_get_color_type(png_, info_);
        const int bitDepth = png_get_bit_depth(png_, info_);
        // Inputs are 8 or 16 bits of grey, RGB or RGBA, as the program documents.
        if (colorType == PNG_COLOR_TYPE_PALETTE) unsupported_ = "palette";
        else if (bitDepth < 8) unsupported_ = "1-, 2- and 4-bit";
        if (unsupported_) return true;
        const bool hasTrns = png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
        if (hasTrns) png_set_tRNS_to_alpha(png_);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png_);
        if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTrns)
            png_set_add_alpha(png_, bitDepth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png_);
        png_read_update_info(png_, info_);
        info.width = static_cast<int>(png_get_image_width(png_, info_));
        info.height = static_cast<int>(png_get_image_height(png_, info_));
        info.depth = png_get_bit_depth(png_, info_) == 16 ? FileDepth::k16 : FileDepth::k8;
        rowBytes_ = png_get_rowbytes(png_, info_);
        return true;
    }

    bool FinishRaw(png_bytepp rows) {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_read_image(png_, rows);
        png_read_end(png_, nullptr);
        return true;
    }

    [[noreturn]] void Fail() {
        if (std::feof(file_.get()))
            throw ImageError(path_ + ": truncated PNG file");
        throw ImageError(path_ + ": damaged PNG file (" + message_.text + ")");
    }

    std::string path_;
    FilePtr file_;
    PngMessage message_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    png_size_t rowBytes_ = 0;
    const char* unsupported_ = nullptr;  // the layout, when the file has one the program refuses
};

}  // namespace

ImageInfo PeekPng(const std::string& path) {
    PngReader reader(path);
    return reader.Start();
}

Image ReadPng(const std::string& path) {
    PngReader reader(path);
    const ImageInfo info = reader.Start();
    const bool wide = info.depth == FileDepth::k16;
    const std::size_t rowBytes = static_cast<std::size_t>(info.width) * 4 * (wide ? 2 : 1);

    std::vector<png_byte> pixels(rowBytes * info.height);
    std::vector<png_bytep> rows(info.height);
    for (int y = 0; y < info.height; ++y) rows[y] = pixels.data() + rowBytes * y;
    reader.Finish(rows.data());

    Image image;
    image.width = info.width;
    image.height = info.height;
    image.depth = info.depth;
    image.rgba.resize(static_cast<std::size_t>(info.width) * info.height * 4);
    const std::size_t samples = image.rgba.size();
    for (std::size_t i = 0; i < samples; ++i)
        image.rgba[i] = wide ? static_cast<float>(pixels[2 * i] << 8 | pixels[2 * i + 1])
                             : static_cast<float>(pixels[i]);
    return image;
}

namespace {

bool WriteRaw(std::FILE* file, const Image& image, png_bytepp rows, PngMessage* message) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, message, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::snprintf(message->text, sizeof message->text, "cannot start the PNG encoder");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, image.depth == FileDepth::k16 ? 16 : 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void WritePng(const std::string& path, const Image& image) {
    const bool wide = image.depth != FileDepth::k8;
    const std::uint32_t scale = wide ? 65535 : 255;
    auto sample = [&](float v) {
        if (image.depth == FileDepth::kFloat) return QuantizeUnit(v, scale);
        return static_cast<std::uint32_t>(std::fmin(std::fmax(v, 0.0f), float(scale)));
    };
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4 * (wide ? 2 : 1);
    std::vector<png_byte> pixels(rowBytes * image.height);
    for (std::size_t i = 0; i < image.rgba.size(); ++i) {
        const std::uint32_t s = sample(image.rgba[i]);
        if (wide) {
            pixels[2 * i] = static_cast<png_byte>(s >> 8);
            pixels[2 * i + 1] = static_cast<png_byte>(s & 0xFF);
        } else {
            pixels[i] = static_cast<png_byte>(s);
        }
    }
    std::vector<png_bytep> rows(image.height);
    for (int y = 0; y < image.height; ++y) rows[y] = pixels.data() + rowBytes * y;

    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) throw ImageError(path + ": cannot create (" + std::strerror(errno) + ")");
    PngMessage message;
    if (!WriteRaw(file.get(), image, rows.data(), &message))
        throw ImageError(path + ": cannot write PNG (" + message.text + ")");
    if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
        throw ImageError(path + ": cannot write (" + std::strerror(errno) + ")");
}
