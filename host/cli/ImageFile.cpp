/*
 * Chooses the reader or writer for a file's kind, and connects whole in-memory Images to the row
 * callbacks the codecs use. An input's kind comes from its first bytes and an output's from its
 * name; ImageReader passes each call on to the one reader it made. Writing goes through an
 * OutputFile that is committed only after the codec has returned. The Image versions copy each
 * decoded row into `rgba`, or convert `rgba` into each requested row with CopyRow.
 */
#include "host/cli/ImageFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "host/cli/PixelConversion.h"

namespace {

std::string Lowercase(std::string s) {
    // Only ASCII capitals change, so the result does not depend on the locale.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

FileKind DetectFileKind(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw ImageError(path + ": cannot open (" + std::strerror(errno) + ")");
    // A file shorter than a signature leaves `got` too small for the checks below, so the zeroed
    // bytes are never compared as if read.
    unsigned char head[8] = {0};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const unsigned char kExr[4] = {0x76, 0x2F, 0x31, 0x01};
    // PNG needs all 8 bytes and is tested first; OpenEXR needs only 4.
    if (got >= 8 && std::memcmp(head, kPng, 8) == 0) return FileKind::kPng;
    if (got >= 4 && std::memcmp(head, kExr, 4) == 0) return FileKind::kExr;
    throw ImageError(path + ": not a PNG or OpenEXR image");
}

FileKind OutputKindOf(const std::string& path) {
    const std::string lower = Lowercase(path);
    if (EndsWith(lower, ".png")) return FileKind::kPng;
    if (EndsWith(lower, ".exr")) return FileKind::kExr;
    throw ImageError(path + ": unknown output format (use .png or .exr)");
}

ImageReader::ImageReader(const std::string& path) {
    // DetectFileKind throws for anything else, so exactly one of png_ and exr_ is set afterwards;
    // info() and ReadRows test only png_ and rely on that.
    if (DetectFileKind(path) == FileKind::kPng)
        png_ = std::make_unique<PngReader>(path);
    else
        exr_ = std::make_unique<ExrReader>(path);
}

const ImageInfo& ImageReader::info() const { return png_ ? png_->info() : exr_->info(); }

void ImageReader::ReadRows(const RowCallback& take) {
    if (png_)
        png_->ReadRows(take);
    else
        exr_->ReadRows(take);
}

void WriteImageFile(const std::string& path, FileKind kind, const ImageInfo& info,
                    const RowCallback& fill) {
    OutputFile file(path);
    // If the codec throws, Commit is never reached and the OutputFile destructor removes the
    // temporary file, so the target stays as it was.
    if (kind == FileKind::kPng)
        WritePng(file, info, fill);
    else
        WriteExr(file, info, fill);
    file.Commit();
}

namespace {

// Integer samples of an image are whole numbers within their range; float ones go to a PNG
// clamped to 0..1 and rounded.
template <class Sample>
void CopyRow(const Image& image, int y, const FileRow& row) {
    const std::size_t count = static_cast<std::size_t>(row.width) * 4;
    const float* from = image.Pixel(0, y);
    Sample* to = row.As<Sample>();
    const std::uint32_t full = FullScaleOf(row.depth);
    for (std::size_t i = 0; i < count; ++i) {
        // Float rows take the value as it is; an integer row from a float image is quantized, 0.5
        // into k16 giving 32768; otherwise the value is clamped to the row's full scale before the
        // cast.
        if constexpr (std::is_floating_point_v<Sample>)
            to[i] = from[i];
        else if (image.depth == FileDepth::kFloat)
            to[i] = static_cast<Sample>(QuantizeUnit(from[i], full));
        else
            to[i] = static_cast<Sample>(std::clamp(from[i], 0.0f, static_cast<float>(full)));
    }
}

}  // namespace

Image ReadImage(const std::string& path) {
    ImageReader reader(path);
    Image image{reader.info().width, reader.info().height, reader.info().depth, {}};
    // The count is computed in std::size_t, so a large picture does not overflow int.
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    reader.ReadRows([&](int y, const FileRow& row) {
        WithSampleType(row.depth, [&](auto sample) {
            using Sample = decltype(sample);
            std::copy_n(row.As<Sample>(), std::size_t{4} * row.width, image.Pixel(0, y));
        });
    });
    return image;
}

void WriteImageFile(const std::string& path, FileKind kind, const Image& image) {
    ImageInfo info{image.width, image.height, image.depth};
    // A float image goes to PNG as 16 bits, which CopyRow then fills by quantizing.
    if (kind == FileKind::kPng && image.depth == FileDepth::kFloat) info.depth = FileDepth::k16;
    if (kind == FileKind::kExr && image.depth != FileDepth::kFloat)
        throw ImageError(path + ": OpenEXR is written from float images only");
    WriteImageFile(path, kind, info, [&](int y, const FileRow& row) {
        WithSampleType(row.depth, [&](auto sample) { CopyRow<decltype(sample)>(image, y, row); });
    });
}
