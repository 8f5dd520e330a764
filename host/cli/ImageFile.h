// Image files by kind: an input is recognised by its first bytes, an output by its extension.
// Outputs go to a temporary file beside the target and are renamed over it only when complete.
#pragma once

#include <string>

#include "host/cli/Image.h"
#include "host/cli/PngFile.h"

enum class FileKind { kPng, kExr };

// The kind of an existing file from its signature. Throws ImageError for a missing file or
// one that is neither PNG nor OpenEXR.
FileKind DetectFileKind(const std::string& path);
// The kind an output path asks for: ".png" or ".exr", any letter case. Throws ImageError.
FileKind OutputKindOf(const std::string& path);

ImageInfo PeekImage(const std::string& path);
Image ReadImage(const std::string& path);

// Writes `image` as `kind` to `path`; on any failure the target is left as it was and no
// temporary file remains. Throws ImageError.
void WriteImageFile(const std::string& path, FileKind kind, const Image& image);
