// OpenEXR files: half or float RGB and RGBA in (as float), float RGBA out.
#pragma once

#include <memory>
#include <string>

#include "host/cli/Image.h"
#include "host/cli/OutputFile.h"

// An open OpenEXR file with its header read. Throws ImageError, and std::bad_alloc when memory
// runs out.
class ExrReader {
public:
    explicit ExrReader(const std::string& path);
    ~ExrReader();
    ExrReader(const ExrReader&) = delete;
    ExrReader& operator=(const ExrReader&) = delete;

    // The data window's size; the depth is always kFloat.
    const ImageInfo& info() const;
    // Decodes the data window's rows as float RGBA; a file without alpha reads as opaque. The
    // rows pass through a buffer of whole chunks of the file (1 to 256 rows, by compression, or
    // a row of tiles), a few megabytes unless one chunk is bigger.
    void ReadRows(const RowCallback& take);

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
};

// Writes float RGBA rows, uncompressed: the fastest to write and to read back. The file is
// complete, or an ImageError says why not, only once the OpenEXR output is finished: OpenEXR
// writes its table of row offsets last and keeps quiet about a failure there.
void WriteExr(OutputFile& file, const ImageInfo& info, const RowCallback& fill);
