// starfilter-render [options] INPUT OUTPUT: one frame of the star filter through the effect
// module, from an image file to an image file.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "host/cli/ImageFile.h"
#include "host/cli/PixelConversion.h"
#include "host/cli/RenderJob.h"
#include "host/cli/RenderOptions.h"

namespace {

std::string ExecutableDirectory() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    const std::string exe(path, static_cast<std::size_t>(length));
    const auto slash = exe.find_last_of('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

WorldDepth DefaultDepth(FileDepth depth) {
    switch (depth) {
        case FileDepth::k8: return WorldDepth::k8;
        case FileDepth::k16: return WorldDepth::k16;
        case FileDepth::kFloat: return WorldDepth::k32;
    }
    return WorldDepth::k8;
}

// PNG keeps the input's bit depth (16 bits for an EXR input); EXR is always float.
FileDepth OutputDepth(FileKind kind, FileDepth input) {
    if (kind == FileKind::kExr) return FileDepth::kFloat;
    return input == FileDepth::k8 ? FileDepth::k8 : FileDepth::k16;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "starfilter-render: %s\n", message.c_str());
    return 1;
}

int Run(const RenderOptions& options) {
    const FileKind output_kind = OutputKindOf(options.output);
    const ImageInfo info = PeekImage(options.input);
    int width = 0, height = 0;
    CheckFrame(info.width, info.height, options.downsample, &width, &height);

    const Image layer = ReadImage(options.input);
    const WorldDepth depth = options.depth.value_or(DefaultDepth(layer.depth));
    const std::string plugin =
        options.plugin.empty() ? ExecutableDirectory() + "/ZuravoVadev.so" : options.plugin;
    const WorldImage rendered = RenderWithEffect(plugin, options, layer, depth);
    WriteImageFile(options.output, output_kind,
                   FromWorld(rendered, OutputDepth(output_kind, layer.depth)));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const CommandLine line = ParseCommandLine(argc, argv);
        switch (line.outcome) {
            case CommandLine::Outcome::kHelp: std::fputs(line.text.c_str(), stdout); return 0;
            case CommandLine::Outcome::kError: return Fail(line.text);
            case CommandLine::Outcome::kRun: return Run(line.options);
        }
    } catch (const std::bad_alloc&) {
        return Fail("not enough memory");
    } catch (const std::exception& e) {
        return Fail(e.what());
    } catch (...) {
        return Fail("unexpected failure");
    }
    return 1;
}
