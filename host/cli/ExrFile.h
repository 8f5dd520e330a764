// OpenEXR files: half or float RGB and RGBA in (as float), float RGBA out.
#pragma once

#include <memory>
#include <string>

#include "host/cli/Image.h"

// An open OpenEXR file with its header read. Throws ImageError.
class ExrReader {
public:
    explicit ExrReader(const std::string& path);
    ~ExrReader();
    ExrReader(const ExrReader&) = delete;
    ExrReader& operator=(const ExrReader&) = delete;

    // The data window's size; the depth is always kFloat.
    const ImageInfo& info() const;
    // Decodes the data window's rows as float RGBA; a file without alpha reads as opaque.
    void ReadRows(const RowCallback& take);

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
};

// Writes float RGBA rows, uncompressed: the fastest to write and to read back. Throws ImageError.
void WriteExr(const std::string& path, const ImageInfo& info, const RowCallback& fill);
