// Sends the effect arbitrary sequences of commands through the host stand-in: any selector, null
// records where a host may pass them, failing callbacks and suites, a missing basic suite,
// arbitrary parameter values, small layers of any format and stride, and failing work-buffer
// allocations. After every command the effect must have given back what it took: every suite it
// acquired released, every parameter it checked out checked in, no work buffer alive, and no byte
// of the output world's row padding written.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "effect/ZuravoVadev.h"
#include "effect/render/RenderSettings.h"
#include "effect/render/WorkBuffer.h"
#include "host/HostStandIn.h"

namespace {

using standin::Callback;
using standin::HostStandIn;
using standin::LayerSettings;
using standin::PixelDepth;

// Keeps every layer side, including a downsampled one, at most 48 pixels, so each command renders
// quickly.
constexpr A_long kMaxSide = 48;

// Aborts rather than returning, so the fuzzer records the input as a crash.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_commands: %s\n", what);
    std::abort();
}

// Mostly the values that break arithmetic, otherwise any bit pattern.
double ArbitraryDouble(FuzzedDataProvider& in) {
    // Zeros of both signs, huge and denormal values, values just past the float and 32-bit ranges,
    // 46341 (whose square passes 2^31), the infinities and NaN.
    constexpr double kSpecial[] = {0.0,   -0.0,  1.0,   -0.1,   100.0, 500.0, -100.0, 1e300, -1e300, 1e-320,
                                   3e38,  4e9,   -4e9,  46341.0,
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
    if (in.ConsumeBool()) return kSpecial[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kSpecial) - 1)];
    // Any 64-bit pattern read as a double, which can be NaN, infinite or denormal.
    const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

PF_RationalScale ArbitraryScale(FuzzedDataProvider& in) {
    // Half the time a ratio of 1 to 4 over 1 to 4; otherwise any numerator and denominator,
    // including zero, negative numerators and a zero denominator.
    if (in.ConsumeBool()) return PF_RationalScale{in.ConsumeIntegralInRange<A_long>(1, 4), in.ConsumeIntegralInRange<A_u_long>(1, 4)};
    return PF_RationalScale{in.ConsumeIntegral<A_long>(), in.ConsumeIntegral<A_u_long>()};
}

// A stride of 0 (packed) or one that holds a row, either way up, in whole 4-byte units.
A_long ArbitraryRowbytes(FuzzedDataProvider& in, A_long width, PixelDepth depth) {
    if (in.ConsumeBool()) return 0;
    const A_long packed = width * standin::TraitsOf(depth).bytes_per_pixel;
    // Up to 16 bytes of row padding in steps of 4, for the padding check after every command.
    const A_long stride = packed + 4 * in.ConsumeIntegralInRange<A_long>(0, 4);
    // A zero stride comes only from a width of 0 with no padding, and it stays 0 rather than being
    // negated.
    return stride == 0 ? 0 : (in.ConsumeBool() ? -stride : stride);
}

// A small layer; the fuzzer's scale factors apply only where they keep the worlds small.
LayerSettings ArbitraryLayer(FuzzedDataProvider& in) {
    LayerSettings layer;
    layer.width = in.ConsumeIntegralInRange<A_long>(0, kMaxSide);
    layer.height = in.ConsumeIntegralInRange<A_long>(0, kMaxSide);
    layer.depth = static_cast<PixelDepth>(in.ConsumeIntegralInRange(0, 2));
    const PF_RationalScale dx = ArbitraryScale(in), dy = ArbitraryScale(in);
    const A_long outWidth = standin::DownsampledSize(layer.width, dx);
    const A_long outHeight = standin::DownsampledSize(layer.height, dy);
    // A scale is kept only when the downsampled size stays within 0 to kMaxSide; otherwise the
    // layer is not downsampled.
    if (outWidth >= 0 && outWidth <= kMaxSide) layer.downsample_x = dx; else layer.downsample_x = {1, 1};
    if (outHeight >= 0 && outHeight <= kMaxSide) layer.downsample_y = dy; else layer.downsample_y = {1, 1};
    layer.pixel_aspect = ArbitraryScale(in);
    layer.current_time = in.ConsumeIntegral<A_long>();
    layer.time_step = in.ConsumeIntegral<A_long>();
    layer.time_scale = in.ConsumeIntegral<A_u_long>();
    layer.input_width = in.ConsumeIntegralInRange<A_long>(0, kMaxSide);
    layer.input_height = in.ConsumeIntegralInRange<A_long>(0, kMaxSide);
    // The input stride is sized for the width the input gets: input_width when it is set,
    // otherwise the downsampled layer width.
    const A_long inWidth = layer.input_width > 0 ? layer.input_width : standin::DownsampledSize(layer.width, layer.downsample_x);
    layer.input_rowbytes = ArbitraryRowbytes(in, inWidth, layer.depth);
    layer.output_rowbytes = ArbitraryRowbytes(in, standin::DownsampledSize(layer.width, layer.downsample_x), layer.depth);
    return layer;
}

// Collects only the packed pixel bytes of each row, skipping the padding, so a negative stride
// walks the rows backwards from data.
std::vector<unsigned char> PixelBytes(const PF_LayerDef& world, int bytesPerPixel) {
    std::vector<unsigned char> bytes;
    for (A_long y = 0; y < world.height; ++y) {
        const auto* row = static_cast<const unsigned char*>(world.data) + static_cast<long>(y) * world.rowbytes;
        bytes.insert(bytes.end(), row, row + static_cast<long>(world.width) * bytesPerPixel);
    }
    return bytes;
}

void FillInput(HostStandIn& host, FuzzedDataProvider& in) {
    const PF_LayerDef& world = *host.input().def();
    // The first value read is the fill length, 0 to 256 bytes.
    const std::vector<unsigned char> source = in.ConsumeBytes<unsigned char>(in.ConsumeIntegralInRange(0, 256));
    if (source.empty()) return;
    const long packed = static_cast<long>(world.width) * standin::TraitsOf(host.input().depth()).bytes_per_pixel;
    std::size_t next = 0;
    for (A_long y = 0; y < world.height; ++y) {
        auto* row = static_cast<unsigned char*>(world.data) + static_cast<long>(y) * world.rowbytes;
        // Repeats the fuzzer bytes cyclically over each row's packed pixels; row padding is never
        // written. With 3 bytes, the row bytes read b0 b1 b2 b0 b1 …
        for (long i = 0; i < packed; ++i) row[i] = source[next++ % source.size()];
    }
}

// Counts the recorded calls of one callback that name the given suite.
int Count(const HostStandIn& host, Callback callback, const char* suite) {
    int n = 0;
    for (const standin::CallRecord& call : host.calls())
        if (call.callback == callback && call.suite_name == suite) ++n;
    return n;
}

// What the effect took from the host during the last command it has given back.
void CheckBalanced(const HostStandIn& host) {
    for (const char* suite : {"PF World Suite", "PF Param Utils Suite"}) {
        // Acquires and releases must match in number for each suite on its own.
        if (Count(host, Callback::kAcquireSuite, suite) != Count(host, Callback::kReleaseSuite, suite))
            Fail("suite acquired and not released");
    }
    const std::vector<standin::CallRecord>& calls = host.calls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Only successful checkouts must be returned; a checkout the host failed holds nothing.
        if (calls[i].callback != Callback::kCheckoutParam || calls[i].result != PF_Err_NONE) continue;
        bool checkedIn = false;
        // The checkin must come later and name the same parameter record.
        for (std::size_t j = i + 1; j < calls.size() && !checkedIn; ++j)
            checkedIn = calls[j].callback == Callback::kCheckinParam && calls[j].record == calls[i].record;
        if (!checkedIn) Fail("parameter checked out and not checked in");
    }
    // Every work buffer is released through WorkBufferRelease, so a nonzero live count means a
    // plane outlived the command, whether it returned or threw.
    if (GetWorkBufferCounters().live != 0) Fail("work buffer left allocated");
}

// The process-wide values as a freshly loaded effect has them, so that every input replays alike.
void ResetEffectState() {
    RestoreDefaultRenderSettings();
    // Disarms an injected allocation failure left by an earlier input.
    FailNthWorkBufferAllocation(0);
}

enum class Op {
    kAbout, kGlobalSetup, kParamsSetup, kFrameSetup, kQueryDynamicFlags, kSmartPreRender, kSmartRender,
    kRenderFrame, kAnySelector, kNullRecords, kSetPopup, kSetFloat, kSetColor, kFailCall, kNoBasicSuite,
    kSuiteAnswer, kNullInputWorld, kReportedFormat, kInputOffset, kRequestRect, kReconfigure,
    kFailAllocation, kClearFaults, kLast = kClearFaults
};

PF_Cmd ArbitrarySelector(FuzzedDataProvider& in) {
    // Half the time a selector from -1 to PF_Cmd_NUM_CMDS, which includes the first value past
    // either end; otherwise any value.
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<PF_Cmd>(-1, PF_Cmd_NUM_CMDS) : in.ConsumeIntegral<PF_Cmd>();
}

// A command as the host would send it but with records left out. The records that remain are the
// host's own, so they are consistent with its callbacks.
PF_Err SendWithNullRecords(HostStandIn& host, FuzzedDataProvider& in) {
    const PF_Cmd cmd = ArbitrarySelector(in);
    PF_InData* inData = in.ConsumeBool() ? &host.in_data() : nullptr;
    PF_OutData* outData = in.ConsumeBool() ? &host.out_data() : nullptr;
    PF_ParamDef layer{};
    layer.param_type = PF_Param_LAYER;
    layer.u.ld = *host.input().def();
    PF_ParamDef* params[] = {in.ConsumeBool() ? &layer : nullptr};
    // The output world is always passed; only the in and out data and the parameter list can be
    // null.
    return EntryPointFunc(cmd, inData, outData, in.ConsumeBool() ? params : nullptr, host.output().def(), nullptr);
}

// A command: the output's pixels are compared when the render must leave them alone.
PF_Err RunCommand(HostStandIn& host, Op op, FuzzedDataProvider& in, std::size_t armedAllocationFailure) {
    // The call log and counters restart here, so the checks below see only this command.
    host.ClearCalls();
    ResetWorkBufferCounters();
    const int bytesPerPixel = standin::TraitsOf(host.output().depth()).bytes_per_pixel;
    // The packed pixels are captured before the command, for the out-of-memory comparison below.
    const std::vector<unsigned char> before = PixelBytes(*host.output().def(), bytesPerPixel);
    PF_Err err = PF_Err_NONE;
    switch (op) {
        case Op::kAbout: err = host.About(); break;
        case Op::kGlobalSetup: err = host.GlobalSetup(); break;
        case Op::kParamsSetup: err = host.ParamsSetup(); break;
        case Op::kFrameSetup: err = host.FrameSetup(); break;
        case Op::kQueryDynamicFlags: err = host.QueryDynamicFlags(); break;
        case Op::kSmartPreRender: err = host.SmartPreRender(); break;
        case Op::kSmartRender: err = host.SmartRender(); break;
        case Op::kRenderFrame: err = host.RenderFrame(); break;
        case Op::kAnySelector: err = host.Send(ArbitrarySelector(in)); break;
        default: err = SendWithNullRecords(host, in); break;
    }
    CheckBalanced(host);
    if (!host.output().PaddingUntouched()) Fail("output row padding written");
    // Out of memory is the effect's own answer only when no host callback gave it.
    bool hostSaidOutOfMemory = false;
    // Any host callback that answered out of memory lets the effect pass that answer on after
    // writing, so the comparison is then skipped.
    for (const standin::CallRecord& call : host.calls()) hostSaidOutOfMemory |= call.result == PF_Err_OUT_OF_MEMORY;
    if (err == PF_Err_OUT_OF_MEMORY && !hostSaidOutOfMemory && PixelBytes(*host.output().def(), bytesPerPixel) != before)
        Fail("output written by a command that answered out of memory");
    // Only successful allocations are counted, because the injected failure throws first. Armed at
    // 3, allocations 1 and 2 succeed and the third throws; reaching 3 means the render allocated
    // again after the failure.
    if (armedAllocationFailure != 0 && GetWorkBufferCounters().allocated >= armedAllocationFailure)
        Fail("armed allocation failure did not stop the render");
    return err;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Each input starts from the load-time settings, so a crash replays from its input alone.
    ResetEffectState();
    HostStandIn host(&EntryPointFunc, ArbitraryLayer(in));
    FillInput(host, in);
    // The pending failure that the next command's check should expect, or 0 when none is armed.
    std::size_t armed = 0;

    // At most 24 ops per input, and fewer once the data runs out.
    for (int step = 0; step < 24 && in.remaining_bytes() > 0; ++step) {
        const Op op = static_cast<Op>(in.ConsumeIntegralInRange(0, static_cast<int>(Op::kLast)));
        // Half the time a real parameter index from 1 to STAR_ALPHA, otherwise any index.
        const PF_ParamIndex index = in.ConsumeBool() ? in.ConsumeIntegralInRange<PF_ParamIndex>(1, STAR_ALPHA)
                                                     : in.ConsumeIntegral<PF_ParamIndex>();
        switch (op) {
            case Op::kSetPopup:
                // Half the time a value from -1 to 14, which reaches past both ends of the Type
                // popup's 1 to 12.
                host.SetPopup(index, in.ConsumeBool() ? in.ConsumeIntegralInRange<A_long>(-1, 14) : in.ConsumeIntegral<A_long>());
                break;
            case Op::kSetFloat: host.SetFloat(index, ArbitraryDouble(in)); break;
            case Op::kSetColor: host.SetColor(index, PF_Pixel{in.ConsumeIntegral<A_u_char>(), in.ConsumeIntegral<A_u_char>(),
                                                              in.ConsumeIntegral<A_u_char>(), in.ConsumeIntegral<A_u_char>()});
                break;
            case Op::kFailCall:
                // Any callback up to kUpdateParamUI can be made to fail, with any error code.
                host.FailCall(static_cast<Callback>(in.ConsumeIntegralInRange(0, static_cast<int>(Callback::kUpdateParamUI))),
                              in.ConsumeIntegralInRange(1, 12), in.ConsumeIntegral<PF_Err>());
                break;
            case Op::kNoBasicSuite: host.SetBasicSuiteMissing(in.ConsumeBool()); break;
            case Op::kSuiteAnswer:
                host.SetSuiteAnswer(in.ConsumeBool() ? "PF World Suite" : "PF Param Utils Suite",
                                    in.ConsumeBool() ? 2 : in.ConsumeIntegral<A_long>(),
                                    standin::SuiteAnswer{in.ConsumeBool(), in.ConsumeIntegral<SPErr>()});
                break;
            case Op::kNullInputWorld: host.SetInputWorldNull(in.ConsumeBool()); break;
            case Op::kReportedFormat:
                host.SetReportedPixelFormat(in.ConsumeBool() ? std::optional<PF_PixelFormat>{}
                                                             : std::optional<PF_PixelFormat>{in.ConsumeIntegral<PF_PixelFormat>()});
                break;
            case Op::kInputOffset: {
                // The stand-in forms offset + size in 32 bits, so the offsets stay clear of the ends.
                constexpr A_long kLow = std::numeric_limits<A_long>::min() + 2 * kMaxSide;
                constexpr A_long kHigh = std::numeric_limits<A_long>::max() - 2 * kMaxSide;
                host.SetInputOffset(in.ConsumeIntegralInRange(kLow, kHigh), in.ConsumeIntegralInRange(kLow, kHigh));
                break;
            }
            case Op::kRequestRect:
                host.SetRequestRect(PF_LRect{in.ConsumeIntegral<A_long>(), in.ConsumeIntegral<A_long>(),
                                             in.ConsumeIntegral<A_long>(), in.ConsumeIntegral<A_long>()});
                // The pre-render output flags take any value.
                host.pre_render_output().flags = in.ConsumeIntegral<A_short>();
                break;
            case Op::kReconfigure:
                // Rebuilds the layers at new settings and refills the input, since the new input
                // starts without the fuzzed pixels.
                host.Configure(ArbitraryLayer(in));
                FillInput(host, in);
                break;
            case Op::kFailAllocation:
                // 0 disarms; 1 to 8 fails that allocation counted from here.
                armed = in.ConsumeIntegralInRange<std::size_t>(0, 8);
                FailNthWorkBufferAllocation(armed);
                break;
            case Op::kClearFaults: host.ClearFaults(); break;
            default:
                RunCommand(host, op, in, armed);
                // The armed failure covers one command only, so the check and the countdown are
                // both cleared after it.
                armed = 0;
                FailNthWorkBufferAllocation(0);
                break;
        }
    }
    // Leaves no countdown armed in the process-wide counter once the input ends.
    FailNthWorkBufferAllocation(0);
    return 0;
}
