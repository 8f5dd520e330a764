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

// The option parser builds its validators before main, and they allocate: with almost no memory
// left, the C++ runtime would end the process there in words of its own. Until main starts, an
// ending of the runtime's is that shortage, said in one line of ours.
[[noreturn]] void EndWithoutMemoryBeforeMain() {
    static const char kMessage[] = "starfilter-render: not enough memory to start\n";
    const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    (void)written;  // nothing more can be said
    _exit(1);
}

struct StartUpGuard {
    StartUpGuard() : runtime_handler(std::set_terminate(EndWithoutMemoryBeforeMain)) {}
    std::terminate_handler runtime_handler;
};
// Made before every other static object of the program.
const StartUpGuard start_up __attribute__((init_priority(101)));

std::string ExecutableDirectory() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    const std::string exe(path, static_cast<std::size_t>(length));
    const auto slash = exe.find_last_of('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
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

// The pixels go from the input file straight into the host's input world and from its output
// world straight into the output file, a row at a time. Running out of memory is reported with
// what the run was doing at the time.
int Run(const RenderOptions& options) {
    const std::string reading = "read " + options.input;
    std::string task = reading;
    try {
        const FileKind output_kind = OutputKindOf(options.output);
        ImageReader input(options.input);
        const ImageInfo layer = input.info();
        ImageInfo frame{0, 0, OutputDepth(output_kind, layer.depth)};
        CheckFrame(layer.width, layer.height, options.downsample, &frame.width, &frame.height);
        CheckPlacement(options.offset_x, options.offset_y, frame.width, frame.height);

        const std::string plugin =
            options.plugin.empty() ? ExecutableDirectory() + "/ZuravoVadev.so" : options.plugin;
        const standin::PixelDepth depth = options.depth.value_or(DefaultDepthFor(layer.depth));
        const std::string rendering = RenderTask(frame.width, frame.height, depth);
        task = rendering;
        standin::HostStandIn host(LoadEffect(plugin),
                                  LayerFor(options, layer.width, layer.height, depth));
        task = reading;
        input.ReadRows(IntoWorld(host.input(), layer));
        task = rendering;
        RenderFrame(host, options);
        task = "write " + options.output;
        WriteImageFile(options.output, output_kind, frame, OutOfWorld(host.output(), frame.depth));
    } catch (const std::bad_alloc&) {
        return Fail(NotEnoughMemory(task));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::set_terminate(start_up.runtime_handler);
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
