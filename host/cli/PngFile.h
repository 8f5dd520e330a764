// PNG files through libpng: grey, grey with alpha, RGB and RGBA of 8 or 16 bits in,
// RGBA of 8 or 16 bits out.
#pragma once

#include <string>

#include "host/cli/Image.h"

struct ImageInfo {
    int width = 0;
    int height = 0;
    FileDepth depth = FileDepth::k8;
};

// The size and sample depth from the header, without decoding pixels.
ImageInfo PeekPng(const std::string& path);
// The whole image; a file without alpha reads as opaque. Throws ImageError.
Image ReadPng(const std::string& path);
// Writes RGBA of 8 bits for k8 and 16 bits otherwise; float samples are clamped to 0..1 and
// rounded. Throws ImageError.
void WritePng(const std::string& path, const Image& image);
