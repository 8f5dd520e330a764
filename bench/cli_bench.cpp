// starfilter-render run whole, as a user runs it, on a 1920 × 1080 night scene in three formats:
// 8-bit PNG in and out, 16-bit PNG in and out, float EXR in and out. Each run is timed from the
// process's start to its exit, when the output file is in place. BM_CliSummary, registered
// last, prints for each format
//   C1  program / floor, the fastest run of each, where the floor is starfilter_bench's own
//       BM_Floor at 1920 × 1080 (nine FFTW_MEASURE transforms and three spectrum products at the
//       frame's transform size), run in this same run;
// with the effect's own render of that frame beside it: smart render through the host stand-in
// in this process, after one render of the frame has warmed it up.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/HostStandIn.h"
#include "host/cli/ImageFile.h"
#include "host/cli/PixelConversion.h"
#include "host/cli/RenderJob.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920, kHeight = 1080;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The fastest time measured so far, in seconds, by name, for the summary: on a shared machine
// the fastest run is the one least disturbed.
std::map<std::string, double>& Results() {
    static std::map<std::string, double> r;
    return r;
}

// Runs a program to its end with its output discarded; false unless it exits with 0.
bool RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The three pictures, made once: the sample maker's night scene as an 8-bit PNG, and the same
// scene as a 16-bit PNG and a float EXR.
struct Pictures {
    std::string dir;
    std::map<std::string, std::string> inputs;  // by format name

    Pictures() {
        std::string pattern =
            std::filesystem::temp_directory_path() / "starfilter-cli-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
        dir = pattern;
        const std::string png8 = dir + "/night8.png";
        if (!RunProgram({STARFILTER_MAKE_SAMPLE, png8, std::to_string(kWidth),
                         std::to_string(kHeight)}))
            throw std::runtime_error("starfilter-make-sample failed");
        Image night = ReadImage(png8);
        Image wide = night, unit = night;
        wide.depth = FileDepth::k16;
        unit.depth = FileDepth::kFloat;
        for (std::size_t i = 0; i < night.rgba.size(); ++i) {
            wide.rgba[i] = night.rgba[i] * 257;
            unit.rgba[i] = night.rgba[i] / 255;
        }
        WriteImageFile(dir + "/night16.png", FileKind::kPng, wide);
        WriteImageFile(dir + "/night.exr", FileKind::kExr, unit);
        inputs = {{"8-bit PNG", png8}, {"16-bit PNG", dir + "/night16.png"},
                  {"float EXR", dir + "/night.exr"}};
    }
    ~Pictures() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

Pictures& TestPictures() {
    static Pictures pictures;
    return pictures;
}

const char* const kFormats[] = {"8-bit PNG", "16-bit PNG", "float EXR"};

// The floor as starfilter_bench measures it: the fastest of a few repetitions of its BM_Floor,
// read from its JSON report.
double FloorSeconds() {
    const std::string command = std::string("'") + STARFILTER_PERF_BENCH +
                                "' --benchmark_filter='^BM_Floor/1920/1080/'"
                                " --benchmark_repetitions=3 --benchmark_format=json 2>/dev/null";
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) return -1;
    std::string report;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, child)) > 0;)
        report.append(buffer, n);
    pclose(child);
    if (report.find("\"time_unit\": \"ms\"") == std::string::npos) return -1;
    double fastest = -1;
    const std::string repetition = "\"run_type\": \"iteration\"", time = "\"real_time\":";
    for (std::size_t at = report.find(repetition); at != std::string::npos;
         at = report.find(repetition, at + 1)) {
        const std::size_t value = report.find(time, at);
        if (value == std::string::npos) break;
        const double ms = std::atof(report.c_str() + value + time.size());
        if (fastest < 0 || ms / 1e3 < fastest) fastest = ms / 1e3;
    }
    return fastest;
}

void BM_Floor(benchmark::State& state) {
    double floor = -1;
    for (auto _ : state) {
        floor = FloorSeconds();
        if (floor <= 0) state.SkipWithError("starfilter_bench gave no floor");
        state.SetIterationTime(floor > 0 ? floor : 0);
    }
    Results()["floor"] = floor;
}

void BM_Program(benchmark::State& state, const char* format) {
    const Pictures& pictures = TestPictures();
    const std::string input = pictures.inputs.at(format);
    const std::string output = pictures.dir + "/out" + input.substr(input.rfind('.'));
    double fastest = 1e9;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!RunProgram({STARFILTER_RENDER_PROGRAM, input, output}))
            state.SkipWithError("starfilter-render failed");
        const double t = Seconds(t0, Clock::now());
        state.SetIterationTime(t);
        fastest = std::min(fastest, t);
    }
    Results()[std::string("program ") + format] = fastest;
    state.counters["output_MB"] = static_cast<double>(std::filesystem::file_size(output)) / 1e6;
}

// The effect's smart render of the picture at its own depth, in this process.
void BM_Render(benchmark::State& state, const char* format) {
    const std::string input = TestPictures().inputs.at(format);
    ImageReader reader(input);
    const ImageInfo layer = reader.info();
    const RenderOptions options;
    standin::HostStandIn host(
        LoadEffect(STARFILTER_EFFECT_MODULE),
        LayerFor(options, layer.width, layer.height, DefaultDepthFor(layer.depth)));
    reader.ReadRows(IntoWorld(host.input(), layer));
    RenderFrame(host, options);
    double fastest = 1e9;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (host.SmartPreRender() != PF_Err_NONE || host.SmartRender() != PF_Err_NONE)
            state.SkipWithError("the effect failed");
        const double t = Seconds(t0, Clock::now());
        state.SetIterationTime(t);
        fastest = std::min(fastest, t);
    }
    Results()[std::string("render ") + format] = fastest;
}

void BM_CliSummary(benchmark::State& state) {
    for (auto _ : state) {
    }
    std::map<std::string, double>& r = Results();
    const double floor = r["floor"];
    for (const char* format : kFormats) {
        const double program = r[std::string("program ") + format];
        const double render = r[std::string("render ") + format];
        if (floor <= 0 || program <= 0) continue;
        state.counters[std::string("C1 ") + format] = program / floor;
        std::printf("C1 %s: program %.1f ms, render %.1f ms, floor %.1f ms, program / floor %.3f\n",
                    format, 1e3 * program, 1e3 * render, 1e3 * floor, program / floor);
    }
    std::fflush(stdout);
}

void Timed(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Floor)->Iterations(1)->Apply(Timed);
BENCHMARK_CAPTURE(BM_Program, png8, "8-bit PNG")->Iterations(5)->Apply(Timed);
BENCHMARK_CAPTURE(BM_Program, png16, "16-bit PNG")->Iterations(5)->Apply(Timed);
BENCHMARK_CAPTURE(BM_Program, exr, "float EXR")->Iterations(5)->Apply(Timed);
BENCHMARK_CAPTURE(BM_Render, png8, "8-bit PNG")->Iterations(5)->Apply(Timed);
BENCHMARK_CAPTURE(BM_Render, png16, "16-bit PNG")->Iterations(5)->Apply(Timed);
BENCHMARK_CAPTURE(BM_Render, exr, "float EXR")->Iterations(5)->Apply(Timed);
BENCHMARK(BM_CliSummary)->Iterations(1);
