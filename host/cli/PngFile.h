// PNG files through libpng: grey, grey with alpha, RGB and RGBA of 8 or 16 bits in,
// RGBA of 8 or 16 bits out.
#pragma once

#include <memory>
#include <string>

#include "host/cli/Image.h"
#include "host/cli/OutputFile.h"

// An open PNG file with its header read. Throws ImageError, and std::bad_alloc when memory runs
// out, libpng's own allocations included.
class PngReader {
public:
    explicit PngReader(const std::string& path);
    ~PngReader();
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // The size, and the sample depth: k8 or k16.
    const ImageInfo& info() const;
    // Decodes the rows as RGBA; a file without alpha reads as opaque. Once only.
    void ReadRows(const RowCallback& take);

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
};

// Writes RGBA rows of `info.depth` (k8 or k16) for speed at a modest cost in size: the sub
// filter on every row and zlib's run-length strategy. Throws ImageError, and std::bad_alloc.
void WritePng(OutputFile& file, const ImageInfo& info, const RowCallback& fill);
