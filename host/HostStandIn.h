// A host that drives an effect module command by command, for tests and the command-line
// renderer. It knows the effect only through its exported entry point and the host records: it
// owns consistent records for one layer, serves the callbacks and suites the effect uses,
// records every callback the effect makes, and can be told to fail any of them.
//
// One command at a time, one thread. Callbacks that carry no effect reference (sprintf, strcpy,
// the basic suite, the suites' functions) reach the host that most recently was constructed or
// sent a command.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/PF_Effect.h"

namespace standin {

// ---------------------------------------------------------------------------------------------
// Pixel formats and the host's quirks about them, kept here and nowhere else.

enum class PixelDepth { k8, k16, kFloat };

struct DepthTraits {
    PixelDepth depth;
    PF_PixelFormat format;  // the code PF_GetPixelFormat reports
    int bytes_per_pixel;    // alpha, red, green, blue without gaps
    double white;           // full scale: this host runs 16 bpc from 0 to 32768, not 65535
    A_short bitdepth;       // as the pre-render and render inputs carry it
};

const DepthTraits& TraitsOf(PixelDepth depth);

// This host gives the effect an output world of the input's format, whatever the project's.
PixelDepth OutputDepthFor(PixelDepth input_depth);

// Output world size: (num * size) / den with the product in 32 bits and unsigned division, as
// the host computes the downsampled layer.
A_long DownsampledSize(A_long size, PF_RationalScale scale);

// Whether a width × height layer with its top-left at (left, top) has its right and bottom
// edges, which PF_LRect holds in 32 bits, within reach.
bool PlacementFits(A_long left, A_long top, A_long width, A_long height);

// ---------------------------------------------------------------------------------------------
// An effect world with its own pixel buffer.

class World {
public:
    // rowbytes 0 packs the rows; a negative rowbytes stores the rows bottom-up, so that `data`
    // points at the last row of the buffer. |rowbytes| must hold a row (std::invalid_argument).
    World(A_long width, A_long height, PixelDepth depth, A_long rowbytes = 0);

    World(const World&) = delete;
    World& operator=(const World&) = delete;

    PF_LayerDef* def() { return &def_; }
    const PF_LayerDef* def() const { return &def_; }
    PixelDepth depth() const { return depth_; }
    A_long width() const { return def_.width; }
    A_long height() const { return def_.height; }

    // Channel values in the format's own units (0..255, 0..32768, float), as alpha, r, g, b.
    void SetPixel(A_long x, A_long y, const std::array<double, 4>& argb);
    std::array<double, 4> GetPixel(A_long x, A_long y) const;
    void Fill(const std::array<double, 4>& argb);

    // Typed access to one row: PF_Pixel8, PF_Pixel16 or PF_PixelFloat matching depth().
    template <typename Pixel>
    Pixel* Row(A_long y) {
        return reinterpret_cast<Pixel*>(RowBytes(y));
    }

    // The bytes between the end of a row's pixels and the next row hold a fixed pattern from
    // construction on; false when anything wrote into them.
    bool PaddingUntouched() const;

private:
    unsigned char* RowBytes(A_long y) const;

    PixelDepth depth_;
    std::vector<unsigned char> buffer_;
    PF_LayerDef def_{};
};

// ---------------------------------------------------------------------------------------------
// The effect module, loaded with dlopen and found by its exported entry point.

class EffectModule {
public:
    EffectModule() = default;
    ~EffectModule();
    EffectModule(const EffectModule&) = delete;
    EffectModule& operator=(const EffectModule&) = delete;

    // False with error() naming the problem: no such file, not loadable, no entry point.
    bool Load(const std::string& path);
    PF_EntryPointFunc entry() const { return entry_; }
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    PF_EntryPointFunc entry_ = nullptr;
    std::string error_;
};

// ---------------------------------------------------------------------------------------------
// What is recorded of every callback.

enum class Callback {
    kAddParam,
    kCheckoutParam,
    kCheckinParam,
    kSprintf,
    kStrcpy,
    kAcquireSuite,
    kReleaseSuite,
    kCheckoutLayer,
    kCheckoutLayerPixels,
    kCheckinLayerPixels,
    kCheckoutOutput,
    kNewWorld,
    kDisposeWorld,
    kGetPixelFormat,
    kUpdateParamUI,
};

// "add_param", "checkout_param", ..., "AcquireSuite", "PF_GetPixelFormat", "PF_UpdateParamUI".
const char* CallbackName(Callback callback);

struct CallRecord {
    Callback callback;
    PF_ProgPtr effect_ref = nullptr;    // as the effect passed it, where the callback takes one
    PF_ParamIndex index = 0;            // parameter or layer index as passed
    PF_ParamIndex resolved_index = -1;  // check-in: the index the record was checked out under
    A_long checkout_id = 0;
    A_long what_time = 0, time_step = 0;
    A_u_long time_scale = 0;
    std::string suite_name;
    A_long suite_version = 0;
    const void* record = nullptr;  // the record or world pointer the effect passed
    PF_ParamDef param{};           // add_param, checkout_param (as served), PF_UpdateParamUI
    std::string format;            // sprintf: the format; strcpy: the source
    std::string text;              // sprintf: the formatted text (before any truncation)
    PF_RenderRequest request{};    // checkout_layer: the request it was given
    PF_Err result = PF_Err_NONE;   // what the host answered
};

struct RegisteredParam {
    PF_ParamIndex index;  // assigned 1..N in order of add_param
    PF_ParamDef def;
    std::string choices;  // popup choice string, copied
};

// ---------------------------------------------------------------------------------------------
// Settings of the layer and the frame. The output world is the downsampled layer; the input
// world is that size too unless given its own.

struct LayerSettings {
    A_long width = 16;
    A_long height = 16;
    PixelDepth depth = PixelDepth::k8;
    PF_RationalScale downsample_x{1, 1};
    PF_RationalScale downsample_y{1, 1};
    PF_RationalScale pixel_aspect{1, 1};
    A_long current_time = 0;
    A_long time_step = 1;
    A_u_long time_scale = 24;
    A_long input_width = 0;  // 0: the output world's size
    A_long input_height = 0;
    A_long input_rowbytes = 0;  // 0 packed; negative bottom-up
    A_long output_rowbytes = 0;
};

// How the basic suite answers one suite name and version.
struct SuiteAnswer {
    bool provide = true;     // false leaves the suite pointer null
    SPErr code = 0;          // returned by AcquireSuite, with or without the pointer
};

class HostStandIn {
public:
    // The host's own answer for a suite it does not offer.
    static constexpr SPErr kSuiteNotFound = 0x4E6F5375;  // "NoSu"

    explicit HostStandIn(PF_EntryPointFunc entry = nullptr, const LayerSettings& layer = {});
    ~HostStandIn();
    HostStandIn(const HostStandIn&) = delete;
    HostStandIn& operator=(const HostStandIn&) = delete;

    // Rebuilds the records and both worlds (pixels cleared to zero); keeps the registered
    // parameters, set values, faults and the call log.
    void Configure(const LayerSettings& layer);
    const LayerSettings& layer() const { return layer_; }

    World& input() { return *input_; }
    World& output() { return *output_; }
    PF_InData& in_data() { return in_data_; }
    PF_OutData& out_data() { return out_data_; }
    PF_ProgPtr effect_ref() const;

    // Commands; each returns the effect's PF_Err.
    PF_Err About();
    PF_Err GlobalSetup();
    PF_Err ParamsSetup();  // forgets earlier registrations first
    PF_Err FrameSetup();
    PF_Err QueryDynamicFlags();
    PF_Err SmartPreRender();
    PF_Err SmartRender();
    // SmartPreRender, then SmartRender when it succeeded.
    PF_Err RenderFrame();
    // Any selector with any extra record; the parameter array is the layer and current values.
    PF_Err Send(PF_Cmd cmd, void* extra = nullptr);

    // The pre-render's request: by default the whole output world, field 0, all channels,
    // zero-alpha colour not preserved. Edit it before SmartPreRender.
    PF_RenderRequest& request() { return request_; }
    void SetRequestRect(const PF_LRect& rect) { request_.rect = rect; }
    // Where the layer checkout says the input lies within the output (its result rectangle).
    // A placement whose rectangle 32 bits cannot hold fails the checkout with
    // PF_Err_INTERNAL_STRUCT_DAMAGED.
    void SetInputOffset(A_long x, A_long y);
    // The layer checkout's max result rectangle; by default (nullopt) its result rectangle.
    void SetCheckoutMaxResultRect(std::optional<PF_LRect> rect) { checkout_max_rect_ = rect; }
    // What the effect left in the pre-render output; not cleared between frames, so a test
    // may preset it.
    PF_PreRenderOutput& pre_render_output() { return pre_render_output_; }

    // Parameters.
    const std::vector<RegisteredParam>& registered_params() const { return registered_; }
    void SetPopup(PF_ParamIndex index, A_long choice);
    void SetFloat(PF_ParamIndex index, double value);
    void SetColor(PF_ParamIndex index, PF_Pixel value);
    void ClearParamValues();
    // The definition checkout_param serves: index 0 the layer, else the registered one with any
    // value set. Empty for an index that is not registered.
    std::optional<PF_ParamDef> CurrentParam(PF_ParamIndex index) const;

    // The call log.
    const std::vector<CallRecord>& calls() const { return calls_; }
    std::vector<std::string> CallNames() const;
    std::vector<CallRecord> CallsOf(Callback callback) const;
    int CountOf(Callback callback) const;
    void ClearCalls();

    // Faults.
    // The nth call (from 1, counted in the log since the last ClearCalls) of an error-returning
    // callback returns code without doing its work. sprintf and strcpy cannot be failed.
    void FailCall(Callback callback, int nth, PF_Err code);
    void SetBasicSuiteMissing(bool missing);
    // The nth call (as for FailCall; 0: every call) of an error-returning callback throws the
    // integer code instead of answering, as a host's own exception would leave it.
    void ThrowFromCall(Callback callback, int nth, int code);
    // Any name and version; a suite the host does not implement gets an empty table.
    void SetSuiteAnswer(const std::string& name, A_long version, SuiteAnswer answer);
    void SetInputWorldNull(bool null_world);
    // PF_GetPixelFormat reports this code instead of the layer's.
    void SetReportedPixelFormat(std::optional<PF_PixelFormat> format);
    void ClearFaults();

private:
    struct Fault {
        Callback callback;
        int nth;
        PF_Err code;
    };
    struct SuiteRule {
        std::string name;
        A_long version;
        SuiteAnswer answer;
    };
    struct ParamValue {
        PF_ParamIndex index;
        PF_ParamType type;  // which member of the union the value goes to
        double number;
        PF_Pixel color;
    };
    struct Callbacks;
    friend struct Callbacks;

    void MakeActive();
    void RefreshLayerParam();
    std::optional<PF_Err> InjectedFault(Callback callback) const;
    std::optional<PF_Err> Refusal(Callback callback, PF_ProgPtr effect_ref) const;
    CallRecord& Record(Callback callback, PF_ProgPtr effect_ref);
    const void* SuiteTable(const std::string& name, A_long version) const;

    PF_EntryPointFunc entry_;
    LayerSettings layer_;
    std::unique_ptr<World> input_;
    std::unique_ptr<World> output_;
    A_long input_offset_x_ = 0, input_offset_y_ = 0;

    PF_InData in_data_{};
    PF_OutData out_data_{};
    PF_UtilCallbacks utils_{};
    SPBasicSuite basic_suite_{};
    PF_WorldSuite2 world_suite_{};
    PF_ParamUtilsSuite2 param_utils_suite_{};
    std::array<void*, 16> empty_suite_{};

    PF_RenderRequest request_{};
    PF_PreRenderInput pre_render_input_{};
    PF_PreRenderOutput pre_render_output_{};
    PF_PreRenderCallbacks pre_render_callbacks_{};
    PF_SmartRenderInput smart_render_input_{};
    PF_SmartRenderCallbacks smart_render_callbacks_{};

    PF_ParamDef layer_param_{};
    std::vector<RegisteredParam> registered_;
    std::vector<ParamValue> values_;
    std::vector<PF_ParamDef> command_params_;  // the parameter array of a raw command
    std::vector<std::pair<const PF_ParamDef*, PF_ParamIndex>> checked_out_;

    std::vector<CallRecord> calls_;
    std::vector<Fault> faults_;
    std::vector<Fault> throws_;
    std::optional<PF_LRect> checkout_max_rect_;
    std::vector<SuiteRule> suite_rules_;
    bool basic_suite_missing_ = false;
    bool input_world_null_ = false;
    std::optional<PF_PixelFormat> reported_format_;
};

}  // namespace standin
