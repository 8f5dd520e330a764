#include "host/cli/PngFile.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Written for speed: every row filtered by its left neighbour ("sub"), and zlib's run-length
// strategy, which looks for repeats of the last byte only and Huffman-codes the rest. Filtered
// rows of a render or a photograph hold few longer repeats, so this costs a fifth to a tenth of
// the time of libpng's default (level 6, each row's best filter) for files 3 to 15 % larger.
constexpr int kStrategy = Z_RLE;
constexpr int kRowFilter = PNG_FILTER_SUB;

// libpng reports errors by longjmp; these pieces keep every object with a destructor out of the
// frames it jumps across. Its allocations come here too, so that running out of memory is known
// for what it is: libpng and zlib report it in words of their own, or as a damaged file.
struct PngMessage {
    char text[200] = {0};
    bool out_of_memory = false;
};

png_voidp Allocate(png_structp png, png_alloc_size_t size) {
    void* block = std::malloc(size);
    if (!block) static_cast<PngMessage*>(png_get_mem_ptr(png))->out_of_memory = true;
    return block;
}

void Release(png_structp, png_voidp block) { std::free(block); }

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

// 16-bit samples travel big-endian in the file and in host order everywhere else.
void SwapToHostOrder(png_structp png) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    png_set_swap(png);
#else
    (void)png;
#endif
}

}  // namespace

struct PngReader::Decoder {
    explicit Decoder(const std::string& path) : path(path), file(OpenForReading(path)) {
        png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &message, OnPngError,
                                       OnPngWarning, &message, Allocate, Release);
        if (png) info_ptr = png_create_info_struct(png);
        if (!png || !info_ptr) {
            png_destroy_read_struct(&png, &info_ptr, nullptr);
            if (message.out_of_memory) throw std::bad_alloc();
            throw ImageError(path + ": cannot start the PNG decoder");
        }
    }
    ~Decoder() { png_destroy_read_struct(&png, &info_ptr, nullptr); }

    // Reads the header and sets up the expansion to RGBA.
    bool Start() {
        if (setjmp(png_jmpbuf(png))) return false;
        png_init_io(png, file.get());
        png_set_sig_bytes(png, 8);
        png_read_info(png, info_ptr);
        const int colorType = png_get_color_type(png, info_ptr);
        const int bitDepth = png_get_bit_depth(png, info_ptr);
        // Inputs are 8 or 16 bits of grey, RGB or RGBA, as the program documents.
        if (colorType == PNG_COLOR_TYPE_PALETTE) unsupported = "palette";
        else if (bitDepth < 8) unsupported = "1-, 2- and 4-bit";
        if (unsupported) return true;
        const bool hasTrns = png_get_valid(png, info_ptr, PNG_INFO_tRNS) != 0;
        if (hasTrns) png_set_tRNS_to_alpha(png);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTrns)
            png_set_add_alpha(png, bitDepth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
        if (bitDepth == 16) SwapToHostOrder(png);
        passes = png_set_interlace_handling(png);
        png_read_update_info(png, info_ptr);
        info.width = static_cast<int>(png_get_image_width(png, info_ptr));
        info.height = static_cast<int>(png_get_image_height(png, info_ptr));
        info.depth = png_get_bit_depth(png, info_ptr) == 16 ? FileDepth::k16 : FileDepth::k8;
        return true;
    }

    // A plain file is decoded a row at a time into one row's room; an interlaced one needs room
    // for the whole image, as each pass adds pixels to every row.
    bool DecodeRows(RowStore& rows, const RowCallback& take) {
        if (setjmp(png_jmpbuf(png))) return false;
        if (passes == 1) {
            for (int y = 0; y < info.height; ++y) {
                png_read_row(png, rows.Row(0).As<png_byte>(), nullptr);
                take(y, rows.Row(0));
            }
        } else {
            for (int pass = 0; pass < passes; ++pass)
                for (int y = 0; y < info.height; ++y)
                    png_read_row(png, rows.Row(y).As<png_byte>(), nullptr);
            for (int y = 0; y < info.height; ++y) take(y, rows.Row(y));
        }
        png_read_end(png, nullptr);
        return true;
    }

    [[noreturn]] void Fail() {
        if (message.out_of_memory) throw std::bad_alloc();
        if (std::feof(file.get())) throw ImageError(path + ": truncated PNG file");
        throw ImageError(path + ": damaged PNG file (" + message.text + ")");
    }

    std::string path;
    FilePtr file;
    PngMessage message;
    png_structp png = nullptr;
    png_infop info_ptr = nullptr;
    int passes = 1;
    const char* unsupported = nullptr;  // the layout, when the file has one the program refuses
    ImageInfo info;
};

PngReader::PngReader(const std::string& path) : decoder_(std::make_unique<Decoder>(path)) {
    if (!decoder_->Start()) decoder_->Fail();
    if (decoder_->unsupported)
        throw ImageError(path + ": " + decoder_->unsupported +
                         " PNG images are not supported (8 or 16 bits grey, RGB or RGBA)");
}

PngReader::~PngReader() = default;

const ImageInfo& PngReader::info() const { return decoder_->info; }

void PngReader::ReadRows(const RowCallback& take) {
    const ImageInfo& info = decoder_->info;
    RowStore rows(info.depth, info.width, decoder_->passes == 1 ? 1 : info.height);
    if (!decoder_->DecodeRows(rows, take)) decoder_->Fail();
}

namespace {

// Every write and flush is checked; the first failure ends the encoding, and the OutputFile
// keeps its reason.
void WriteToFile(png_structp png, png_bytep bytes, std::size_t count) {
    auto* file = static_cast<OutputFile*>(png_get_io_ptr(png));
    file->Write(bytes, count);
    if (file->failed()) png_error(png, "write failed");
}

void FlushFile(png_structp png) {
    auto* file = static_cast<OutputFile*>(png_get_io_ptr(png));
    file->Flush();
    if (file->failed()) png_error(png, "write failed");
}

class PngEncoder {
public:
    explicit PngEncoder(PngMessage* message) {
        png_ = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, message, OnPngError,
                                         OnPngWarning, message, Allocate, Release);
        if (png_) info_ = png_create_info_struct(png_);
    }
    ~PngEncoder() { png_destroy_write_struct(&png_, &info_); }
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    bool Started() const { return png_ && info_; }

    bool Encode(OutputFile& file, const ImageInfo& image, RowStore& row, const RowCallback& fill) {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_set_write_fn(png_, &file, WriteToFile, FlushFile);
        png_set_compression_strategy(png_, kStrategy);
        png_set_filter(png_, PNG_FILTER_TYPE_BASE, kRowFilter);
        const bool wide = image.depth == FileDepth::k16;
        png_set_IHDR(png_, info_, image.width, image.height, wide ? 16 : 8, PNG_COLOR_TYPE_RGBA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png_, info_);
        if (wide) SwapToHostOrder(png_);
        for (int y = 0; y < image.height; ++y) {
            fill(y, row.Row(0));
            png_write_row(png_, row.Row(0).As<png_byte>());
        }
        png_write_end(png_, info_);
        return true;
    }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

}  // namespace

void WritePng(OutputFile& file, const ImageInfo& info, const RowCallback& fill) {
    if (info.depth == FileDepth::kFloat)
        throw ImageError(file.name() + ": PNG holds 8 or 16 bits");
    RowStore row(info.depth, info.width);
    PngMessage message;
    PngEncoder encoder(&message);
    if (encoder.Started() && encoder.Encode(file, info, row, fill)) return;
    if (file.failed()) file.ThrowWriteError();
    if (message.out_of_memory) throw std::bad_alloc();
    if (!encoder.Started()) throw ImageError(file.name() + ": cannot start the PNG encoder");
    throw ImageError(file.name() + ": cannot write PNG (" + message.text + ")");
}
