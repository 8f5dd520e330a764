#include "host/cli/ExrFile.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>

#include <algorithm>
#include <exception>
#include <new>

namespace {

const char* const kChannels[4] = {"R", "G", "B", "A"};

// Rows are decoded and encoded this many at a time: a few of the files' blocks (16 rows for
// ZIP, 32 for PIZ), so the pixels pass through a buffer that stays in the cache.
constexpr int kRowsPerChunk = 64;

// Float samples carry noise in their low bits, which no lossless compressor removes quickly:
// ZIP even at zlib level 1 halves the file but takes longer than the whole render. Uncompressed
// files are the fastest to write and to read back.
constexpr Imf::Compression kCompression = Imf::NO_COMPRESSION;

// OpenEXR reports everything through exceptions derived from std::exception.
[[noreturn]] void Rethrow(const std::string& path, const std::exception& e) {
    std::string what = e.what();
    for (char& ch : what)
        if (ch == '\n' || ch == '\r') ch = ' ';
    throw ImageError(path + ": " + what);
}

// RGBA slices of `rows` interleaved float rows of `width` pixels, the first of them row `top`.
Imf::FrameBuffer ChunkFrame(const FileRow& first, int left, int top, int rows, bool fill_alpha) {
    const std::size_t xStride = 4 * sizeof(float);
    Imf::FrameBuffer frame;
    for (int c = 0; c < 4; ++c)
        frame.insert(kChannels[c],
                     Imf::Slice::Make(Imf::FLOAT, first.As<float>() + c, Imath::V2i(left, top),
                                      first.width, rows, xStride, xStride * first.width, 1, 1,
                                      c == 3 && fill_alpha ? 1.0 : 0.0));
    return frame;
}

}  // namespace

struct ExrReader::Decoder {
    explicit Decoder(const std::string& path) : path(path), file(path.c_str()) {}

    std::string path;
    Imf::InputFile file;
    ImageInfo info;
};

ExrReader::ExrReader(const std::string& path) {
    try {
        decoder_ = std::make_unique<Decoder>(path);
    } catch (const std::exception& e) {
        Rethrow(path, e);
    }
    const Imf::Header& header = decoder_->file.header();
    for (int c = 0; c < 3; ++c)
        if (!header.channels().findChannel(kChannels[c]))
            throw ImageError(path + ": the OpenEXR image has no " + kChannels[c] +
                             " channel (RGB or RGBA needed)");
    const Imath::Box2i window = header.dataWindow();
    decoder_->info.width = window.max.x - window.min.x + 1;
    decoder_->info.height = window.max.y - window.min.y + 1;
    decoder_->info.depth = FileDepth::kFloat;
}

ExrReader::~ExrReader() = default;

const ImageInfo& ExrReader::info() const { return decoder_->info; }

void ExrReader::ReadRows(const RowCallback& take) {
    const ImageInfo& info = decoder_->info;
    const Imath::Box2i window = decoder_->file.header().dataWindow();
    RowStore chunk(FileDepth::kFloat, info.width, kRowsPerChunk);
    try {
        for (int y = 0; y < info.height; y += kRowsPerChunk) {
            const int rows = std::min(kRowsPerChunk, info.height - y);
            const int top = window.min.y + y;
            decoder_->file.setFrameBuffer(ChunkFrame(chunk.Row(0), window.min.x, top, rows, true));
            decoder_->file.readPixels(top, top + rows - 1);
            for (int i = 0; i < rows; ++i) take(y + i, chunk.Row(i));
        }
    } catch (const ImageError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        Rethrow(decoder_->path, e);
    }
}

void WriteExr(const std::string& path, const ImageInfo& info, const RowCallback& fill) {
    if (info.depth != FileDepth::kFloat) throw ImageError(path + ": OpenEXR is written as float");
    RowStore chunk(FileDepth::kFloat, info.width, kRowsPerChunk);
    try {
        Imf::Header header(info.width, info.height);
        header.compression() = kCompression;
        for (const char* name : kChannels) header.channels().insert(name, Imf::Channel(Imf::FLOAT));
        Imf::OutputFile file(path.c_str(), header);
        for (int y = 0; y < info.height; y += kRowsPerChunk) {
            const int rows = std::min(kRowsPerChunk, info.height - y);
            for (int i = 0; i < rows; ++i) fill(y + i, chunk.Row(i));
            file.setFrameBuffer(ChunkFrame(chunk.Row(0), 0, y, rows, false));
            file.writePixels(rows);
        }
    } catch (const ImageError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        Rethrow(path, e);
    }
}
