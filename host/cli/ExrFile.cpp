#include "host/cli/ExrFile.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>

#include <exception>

namespace {

const char* const kChannels[4] = {"R", "G", "B", "A"};

ImageInfo InfoOf(const Imf::Header& header) {
    const Imath::Box2i window = header.dataWindow();
    ImageInfo info;
    info.width = window.max.x - window.min.x + 1;
    info.height = window.max.y - window.min.y + 1;
    info.depth = FileDepth::kFloat;
    return info;
}

void RequireColour(const std::string& path, const Imf::Header& header) {
    for (int c = 0; c < 3; ++c)
        if (!header.channels().findChannel(kChannels[c]))
            throw ImageError(path + ": the OpenEXR image has no " + kChannels[c] +
                             " channel (RGB or RGBA needed)");
}

// OpenEXR reports everything through exceptions derived from std::exception.
[[noreturn]] void Rethrow(const std::string& path, const std::exception& e) {
    std::string what = e.what();
    for (char& ch : what)
        if (ch == '\n' || ch == '\r') ch = ' ';
    throw ImageError(path + ": " + what);
}

}  // namespace

ImageInfo PeekExr(const std::string& path) {
    try {
        Imf::InputFile file(path.c_str());
        RequireColour(path, file.header());
        return InfoOf(file.header());
    } catch (const ImageError&) {
        throw;
    } catch (const std::exception& e) {
        Rethrow(path, e);
    }
}

Image ReadExr(const std::string& path) {
    try {
        Imf::InputFile file(path.c_str());
        RequireColour(path, file.header());
        const ImageInfo info = InfoOf(file.header());
        Image image;
        image.width = info.width;
        image.height = info.height;
        image.depth = FileDepth::kFloat;
        image.rgba.resize(static_cast<std::size_t>(info.width) * info.height * 4);

        const Imath::Box2i window = file.header().dataWindow();
        const std::size_t xStride = 4 * sizeof(float);
        const std::size_t yStride = xStride * info.width;
        Imf::FrameBuffer frame;
        for (int c = 0; c < 4; ++c)
            frame.insert(kChannels[c],
                         Imf::Slice::Make(Imf::FLOAT, image.rgba.data() + c, window, xStride,
                                          yStride, 1, 1, c == 3 ? 1.0 : 0.0));
        file.setFrameBuffer(frame);
        file.readPixels(window.min.y, window.max.y);
        return image;
    } catch (const ImageError&) {
        throw;
    } catch (const std::exception& e) {
        Rethrow(path, e);
    }
}

void WriteExr(const std::string& path, const Image& image) {
    try {
        Imf::Header header(image.width, image.height);
        for (const char* name : kChannels) header.channels().insert(name, Imf::Channel(Imf::FLOAT));
        Imf::OutputFile file(path.c_str(), header);
        const std::size_t xStride = 4 * sizeof(float);
        Imf::FrameBuffer frame;
        for (int c = 0; c < 4; ++c)
            frame.insert(kChannels[c],
                         Imf::Slice(Imf::FLOAT,
                                    const_cast<char*>(reinterpret_cast<const char*>(
                                        image.rgba.data() + c)),
                                    xStride, xStride * image.width));
        file.setFrameBuffer(frame);
        file.writePixels(image.height);
    } catch (const std::exception& e) {
        Rethrow(path, e);
    }
}
