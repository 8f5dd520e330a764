// Image files by kind: an input is recognised by its first bytes, an output by its extension.
// Outputs go to a temporary file beside the target and are renamed over it only when complete
// (see OutputFile.h).
//
// Every reader and writer here throws ImageError, with one line that names the file the user
// gave, or std::bad_alloc when memory runs out, wherever it runs out: in this program, in libpng
// and zlib, or in OpenEXR. The caller can then say that memory ran out rather than that the file
// is damaged.
#pragma once

#include <memory>
#include <string>

#include "host/cli/ExrFile.h"
#include "host/cli/Image.h"
#include "host/cli/PngFile.h"

enum class FileKind { kPng, kExr };

// The kind of an existing file from its signature. Throws ImageError for a missing file or
// one that is neither PNG nor OpenEXR.
FileKind DetectFileKind(const std::string& path);
// The kind an output path asks for: ".png" or ".exr", any letter case. Throws ImageError.
FileKind OutputKindOf(const std::string& path);

// An input image of either kind, opened and its header read. Throws ImageError.
class ImageReader {
public:
    explicit ImageReader(const std::string& path);

    const ImageInfo& info() const;
    // Hands over every row once, top first, as RGBA in the file's units.
    void ReadRows(const RowCallback& take);

private:
    std::unique_ptr<PngReader> png_;
    std::unique_ptr<ExrReader> exr_;
};

// Writes `info.height` rows, asked for top first: PNG takes rows of k8 or k16, OpenEXR of
// kFloat. Every write, flush and close is checked, so a return means the whole file is in
// place. On any failure the target is left as it was and no temporary file remains.
void WriteImageFile(const std::string& path, FileKind kind, const ImageInfo& info,
                    const RowCallback& fill);

// Whole images, for pictures made in memory: PNG keeps the image's bit depth (16 bits for
// float, clamped to 0..1 and rounded), OpenEXR takes float images only.
Image ReadImage(const std::string& path);
void WriteImageFile(const std::string& path, FileKind kind, const Image& image);
