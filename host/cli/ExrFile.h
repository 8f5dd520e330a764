// OpenEXR files: half or float RGB and RGBA in (as float), float RGBA out.
#pragma once

#include <string>

#include "host/cli/Image.h"
#include "host/cli/PngFile.h"

// The size from the header, without decoding pixels; the depth is always kFloat.
ImageInfo PeekExr(const std::string& path);
// The data window's pixels as float; a file without alpha reads as opaque. Throws ImageError.
Image ReadExr(const std::string& path);
// Writes float RGBA (ZIP compressed). `image.depth` must be kFloat. Throws ImageError.
void WriteExr(const std::string& path, const Image& image);
