#include "host/cli/ExrFile.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfTileDescription.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

namespace {

const char* const kChannels[4] = {"R", "G", "B", "A"};
constexpr std::size_t kPixelBytes = 4 * sizeof(float);

// Rows are decoded and encoded in passes of about this many bytes, so the pixels pass through
// a buffer that stays in the cache: 64 rows of a 2K frame.
constexpr std::size_t kPassBytes = std::size_t{2} << 20;

// Float samples carry noise in their low bits, which no lossless compressor removes quickly:
// ZIP even at zlib level 1 halves the file but takes longer than the whole render. Uncompressed
// files are the fastest to write and to read back.
constexpr Imf::Compression kCompression = Imf::NO_COMPRESSION;

// The rows OpenEXR decodes together: a pass that ended inside a chunk would have the library
// decode the chunk again for the next pass.
int LinesPerChunk(const Imf::Header& header) {
    if (header.hasTileDescription()) return std::max(1, int(header.tileDescription().ySize));
    switch (header.compression()) {
        case Imf::ZIP_COMPRESSION:
        case Imf::PXR24_COMPRESSION: return 16;
        case Imf::PIZ_COMPRESSION:
        case Imf::B44_COMPRESSION:
        case Imf::B44A_COMPRESSION:
        case Imf::DWAA_COMPRESSION: return 32;
        case Imf::DWAB_COMPRESSION: return 256;
        default: return 1;
    }
}

// Whole chunks of `lines` rows, as many as fit in kPassBytes and at least one, and no more
// rows than the picture has.
int RowsPerPass(int lines, const ImageInfo& info) {
    const std::size_t width = static_cast<std::size_t>(std::max(1, info.width));
    const std::size_t fit = kPassBytes / (kPixelBytes * width);
    const std::size_t chunks = std::max<std::size_t>(1, fit / static_cast<std::size_t>(lines));
    return static_cast<int>(std::min<std::size_t>(info.height, chunks * lines));
}

// OpenEXR reports everything through exceptions derived from std::exception, and its worker
// tasks hand on only the message of what they caught, so running out of memory there arrives
// as an I/O error that says "std::bad_alloc".
[[noreturn]] void RethrowAsImageError(const std::string& name) {
    try {
        throw;
    } catch (const ImageError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        if (std::strstr(e.what(), "std::bad_alloc")) throw std::bad_alloc();
        std::string what = e.what();
        for (char& ch : what)
            if (ch == '\n' || ch == '\r') ch = ' ';
        throw ImageError(name + ": " + what);
    }
}

// RGBA slices of `rows` interleaved float rows of `width` pixels, the first of them row `top`.
Imf::FrameBuffer ChunkFrame(const FileRow& first, int left, int top, int rows, bool fill_alpha) {
    Imf::FrameBuffer frame;
    for (int c = 0; c < 4; ++c)
        frame.insert(kChannels[c],
                     Imf::Slice::Make(Imf::FLOAT, first.As<float>() + c, Imath::V2i(left, top),
                                      first.width, rows, kPixelBytes, kPixelBytes * first.width,
                                      1, 1, c == 3 && fill_alpha ? 1.0 : 0.0));
    return frame;
}

// OpenEXR's output through an OutputFile: a failed write ends the writing at once, and the
// failure stays on record for the writes OpenEXR makes where it cannot report one.
class ExrStream : public Imf::OStream {
public:
    explicit ExrStream(OutputFile& file) : Imf::OStream(file.name().c_str()), file_(file) {}

    void write(const char bytes[], int count) override {
        file_.Write(bytes, static_cast<std::size_t>(count));
        if (file_.failed()) file_.ThrowWriteError();
    }
    std::uint64_t tellp() override { return file_.Tell(); }
    void seekp(std::uint64_t position) override { file_.Seek(position); }

private:
    OutputFile& file_;
};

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
    } catch (...) {
        RethrowAsImageError(path);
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
    const Imf::Header& header = decoder_->file.header();
    const Imath::Box2i window = header.dataWindow();
    const int pass = RowsPerPass(LinesPerChunk(header), info);
    RowStore chunk(FileDepth::kFloat, info.width, pass);
    try {
        for (int y = 0; y < info.height; y += pass) {
            const int rows = std::min(pass, info.height - y);
            const int top = window.min.y + y;
            decoder_->file.setFrameBuffer(ChunkFrame(chunk.Row(0), window.min.x, top, rows, true));
            decoder_->file.readPixels(top, top + rows - 1);
            for (int i = 0; i < rows; ++i) take(y + i, chunk.Row(i));
        }
    } catch (...) {
        RethrowAsImageError(decoder_->path);
    }
}

void WriteExr(OutputFile& file, const ImageInfo& info, const RowCallback& fill) {
    if (info.depth != FileDepth::kFloat)
        throw ImageError(file.name() + ": OpenEXR is written as float");
    const int pass = RowsPerPass(1, info);
    RowStore chunk(FileDepth::kFloat, info.width, pass);
    try {
        Imf::Header header(info.width, info.height);
        header.compression() = kCompression;
        for (const char* name : kChannels) header.channels().insert(name, Imf::Channel(Imf::FLOAT));
        ExrStream stream(file);
        Imf::OutputFile exr(stream, header);
        for (int y = 0; y < info.height; y += pass) {
            const int rows = std::min(pass, info.height - y);
            for (int i = 0; i < rows; ++i) fill(y + i, chunk.Row(i));
            exr.setFrameBuffer(ChunkFrame(chunk.Row(0), 0, y, rows, false));
            exr.writePixels(rows);
        }
    } catch (...) {
        if (file.failed()) file.ThrowWriteError();
        RethrowAsImageError(file.name());
    }
    if (file.failed()) file.ThrowWriteError();
}
