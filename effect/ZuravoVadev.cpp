#include "effect/ZuravoVadev.h"

#include <cstring>
#include <new>

#include "Util/AEFX_SuiteHelper.h"
#include "Util/AEGP_SuiteHandler.h"
#include "effect/ZuravoVadev_Strings.h"
#include "effect/render/RenderSettings.h"
#include "effect/render/RenderSizes.h"
#include "effect/render/StarRenderer.h"

namespace {

// Version 2.0, release, build 1: packed into my_version and spelled out in the About text.
constexpr A_long kMajorVersion = 2;
constexpr A_long kMinorVersion = 0;
constexpr A_long kBugVersion = 0;
constexpr A_long kBuildVersion = 1;

constexpr const char* kWorldSuite = "PF World Suite";
constexpr const char* kParamUtilsSuite = "PF Param Utils Suite";
constexpr A_long kSuiteVersion = 2;
constexpr const char* kLoadSuiteMessage = "Couldn't load suite.";
constexpr const char* kReleaseSuiteMessage = "Couldn't release suite.";

// The pre-render checks the input layer out under this id; the render fetches its pixels by it.
constexpr A_long kInputCheckoutId = 0;

constexpr const char* kTypeChoices =
    "Streak|4-pointed star|6-pointed star|8-pointed star|10-pointed star|12-pointed star|"
    "14-pointed star|16-pointed star|Hollywood star|Hyper star|North star|Vector star";
constexpr const char* kAlphaChoices = "Opaqe|Original";

// ---------------------------------------------------------------------------------------------
// Parameter records of one command, indices first to last, all zero until checked out. Every one
// of them is checked in exactly once, whichever way the command ends; a record whose checkout was
// never reached goes back all zeros.

class ParamCheckouts {
public:
    ParamCheckouts(PF_InData* in_data, PF_ParamIndex first, PF_ParamIndex last)
        : in_data_(in_data), first_(first), last_(last), next_checkin_(first) {
        std::memset(records_, 0, sizeof records_);
    }
    // Records still out here mean the command is leaving by an exception. They are checked in all
    // the same, but a host callback that throws now must not replace the error on its way out
    // (a second exception would end the process).
    ~ParamCheckouts() {
        while (next_checkin_ <= last_) {
            try {
                CheckIn(next_checkin_++);
            } catch (...) {
            }
        }
    }
    ParamCheckouts(const ParamCheckouts&) = delete;
    ParamCheckouts& operator=(const ParamCheckouts&) = delete;

    PF_Err CheckOut(PF_ParamIndex index) {
        return in_data_->inter.checkout_param(in_data_->effect_ref, index, in_data_->current_time,
                                              in_data_->time_step, in_data_->time_scale,
                                              &records_[index]);
    }

    // In index order; the first failure ends the checkouts.
    PF_Err CheckOutAll() {
        PF_Err err = PF_Err_NONE;
        for (PF_ParamIndex index = first_; index <= last_ && !err; ++index) {
            err = CheckOut(index);
        }
        return err;
    }

    // Indexed by StarParamIndex.
    PF_ParamDef* records() { return records_; }

    // The first check-in error; later ones are dropped, but every record is still checked in.
    PF_Err CheckInAll() {
        PF_Err err = PF_Err_NONE;
        while (next_checkin_ <= last_) {
            const PF_Err checkin = CheckIn(next_checkin_++);
            if (!err) err = checkin;
        }
        return err;
    }

private:
    PF_Err CheckIn(PF_ParamIndex index) {
        return in_data_->inter.checkin_param(in_data_->effect_ref, &records_[index]);
    }

    PF_InData* in_data_;
    PF_ParamIndex first_, last_;
    PF_ParamIndex next_checkin_;  // records before it are checked in
    PF_ParamDef records_[STAR_NUM_PARAMS];
};

// ---------------------------------------------------------------------------------------------
// The two host suites of one render. Each suite whose acquisition was attempted is released once,
// the World suite first, whichever way the render ends.

class RenderSuites {
public:
    RenderSuites(PF_InData* in_data, PF_OutData* out_data)
        : in_data_(in_data), out_data_(out_data) {}
    // A suite still held here means the render is leaving by an exception: it is released all the
    // same, but a host callback that throws now must not replace the error on its way out.
    ~RenderSuites() {
        try {
            ReleaseWorldSuite();
        } catch (...) {
        }
        try {
            ReleaseParamUtilsSuite();
        } catch (...) {
        }
    }
    RenderSuites(const RenderSuites&) = delete;
    RenderSuites& operator=(const RenderSuites&) = delete;

    PF_Err AcquireWorldSuite() {
        world_attempted_ = true;
        world_ = nullptr;
        return AEFX_AcquireSuite(in_data_, out_data_, kWorldSuite, kSuiteVersion, kLoadSuiteMessage,
                                 &world_);
    }
    PF_Err AcquireParamUtilsSuite() {
        param_utils_attempted_ = true;
        param_utils_ = nullptr;
        return AEFX_AcquireSuite(in_data_, out_data_, kParamUtilsSuite, kSuiteVersion,
                                 kLoadSuiteMessage, &param_utils_);
    }

    const PF_WorldSuite2* world() const { return static_cast<const PF_WorldSuite2*>(world_); }
    const PF_ParamUtilsSuite2* param_utils() const {
        return static_cast<const PF_ParamUtilsSuite2*>(param_utils_);
    }

    // The first release error.
    PF_Err Release() {
        const PF_Err world = ReleaseWorldSuite();
        const PF_Err param_utils = ReleaseParamUtilsSuite();
        return world ? world : param_utils;
    }

private:
    // Each suite whose acquisition was attempted is released once: the flag goes first.
    PF_Err ReleaseWorldSuite() {
        if (!world_attempted_) return PF_Err_NONE;
        world_attempted_ = false;
        return AEFX_ReleaseSuite(in_data_, out_data_, kWorldSuite, kSuiteVersion,
                                 kReleaseSuiteMessage);
    }
    PF_Err ReleaseParamUtilsSuite() {
        if (!param_utils_attempted_) return PF_Err_NONE;
        param_utils_attempted_ = false;
        return AEFX_ReleaseSuite(in_data_, out_data_, kParamUtilsSuite, kSuiteVersion,
                                 kReleaseSuiteMessage);
    }

    PF_InData* in_data_;
    PF_OutData* out_data_;
    const void* world_ = nullptr;
    const void* param_utils_ = nullptr;
    bool world_attempted_ = false;
    bool param_utils_attempted_ = false;
};

// ---------------------------------------------------------------------------------------------
// About, global setup, frame setup, dynamic flags

PF_Err About(PF_InData* in_data, PF_OutData* out_data) {
    if (!in_data || !in_data->utils || !out_data) return PF_Err_BAD_CALLBACK_PARAM;
    in_data->utils->ansi.sprintf(out_data->return_msg, "%s %d.%d\r\r%s", GetStringPtr(StrID_Name),
                                 kMajorVersion, kMinorVersion, GetStringPtr(StrID_Description));
    return PF_Err_NONE;
}

PF_Err GlobalSetup(PF_OutData* out_data) {
    if (!out_data) return PF_Err_BAD_CALLBACK_PARAM;
    out_data->my_version =
        PF_VERSION(kMajorVersion, kMinorVersion, kBugVersion, PF_Stage_RELEASE, kBuildVersion);
    out_data->out_flags |= PF_OutFlag_I_EXPAND_BUFFER | PF_OutFlag_DEEP_COLOR_AWARE;
    // Assigned, not or-ed: the effect claims neither thread safety nor dynamic flags.
    out_data->out_flags2 = PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG |
                           PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_FLOAT_COLOR_AWARE;
    return PF_Err_NONE;
}

PF_Err FrameSetup(PF_OutData* out_data, PF_ParamDef* params[]) {
    if (!out_data || !params || !params[STAR_INPUT]) return PF_Err_BAD_CALLBACK_PARAM;
    const PF_LayerDef& layer = params[STAR_INPUT]->u.ld;
    out_data->width = layer.width;
    out_data->height = layer.height;
    out_data->origin.h = 0;
    out_data->origin.v = 0;
    return PF_Err_NONE;
}

PF_Err QueryDynamicFlags(PF_InData* in_data) {
    if (!in_data) return PF_Err_BAD_CALLBACK_PARAM;
    ParamCheckouts type(in_data, STAR_TYPE, STAR_TYPE);
    const PF_Err err = type.CheckOut(STAR_TYPE);
    const PF_Err checkin = type.CheckInAll();
    return err ? err : checkin;
}

// ---------------------------------------------------------------------------------------------
// Parameter registration

void DefinePopup(PF_ParamDef& def, A_short num_choices, A_short dephault, const char* choices) {
    def.param_type = PF_Param_POPUP;
    def.u.pd.value = dephault;
    def.u.pd.num_choices = num_choices;
    def.u.pd.dephault = dephault;
    def.u.pd.u.namesptr = choices;
}

void DefineFloatSlider(PF_ParamDef& def, float min, float max, float dephault,
                       A_short display_flags) {
    def.param_type = PF_Param_FLOAT_SLIDER;
    PF_FloatSliderDef& slider = def.u.fs_d;
    slider.value = dephault;
    slider.valid_min = min;
    slider.valid_max = max;
    slider.slider_min = min;
    slider.slider_max = max;
    slider.dephault = dephault;
    slider.precision = 1;
    slider.display_flags = display_flags;
}

void DefineColor(PF_ParamDef& def, PF_Pixel dephault) {
    def.param_type = PF_Param_COLOR;
    def.u.cd.value = dephault;
    def.u.cd.dephault = dephault;
}

// One definition record serves all eleven parameters: cleared once, each parameter then writes
// only its own fields over what the one before left.
class ParamRegistry {
public:
    explicit ParamRegistry(PF_InData* in_data) : in_data_(in_data) {
        std::memset(&def_, 0, sizeof def_);
    }

    PF_ParamDef& def() { return def_; }
    PF_Err err() const { return err_; }

    void Add(const char* name) {
        in_data_->utils->ansi.strcpy(def_.name, name);
        AddNamed();
    }

    // Hands the named record to the host, appended after the others; the first refusal ends
    // the registering.
    void AddNamed() {
        if (err_ == PF_Err_NONE) err_ = in_data_->inter.add_param(in_data_->effect_ref, -1, &def_);
    }

private:
    PF_InData* in_data_;
    PF_ParamDef def_;
    PF_Err err_ = PF_Err_NONE;
};

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data) {
    if (!in_data || !in_data->utils || !out_data) return PF_Err_BAD_CALLBACK_PARAM;
    constexpr A_short kPercent = PF_ValueDisplayFlag_PERCENT;
    constexpr A_short kPlain = PF_ValueDisplayFlag_NONE;

    ParamRegistry registry(in_data);
    PF_ParamDef& def = registry.def();

    DefinePopup(def, 12, 2, kTypeChoices);
    registry.Add("Type");
    DefineFloatSlider(def, 0, 100, 100, kPercent);
    registry.Add("Source Blend");
    DefineFloatSlider(def, 0, 500, 100, kPercent);
    registry.Add("Effect Blend");
    DefineFloatSlider(def, 0, 100, 10, kPercent);
    registry.Add("Boost Highlights");
    DefineFloatSlider(def, 0, 100, 50, kPercent);
    registry.Add("Star Size");
    DefineFloatSlider(def, 0, 100, 70, kPercent);
    registry.Add("Cutoff");
    // Degrees on a plain slider, not the host's angle control. Its name is copied by the
    // standard library rather than the host: the same bytes either way.
    DefineFloatSlider(def, 0, 180, 23, kPlain);
    std::strcpy(def.name, "Angle");
    registry.AddNamed();
    DefineFloatSlider(def, 1, 10, 1.5f, kPlain);
    registry.Add("Frequency");
    DefineFloatSlider(def, -100, 100, 12, kPercent);
    registry.Add("Color Shift");
    DefineColor(def, PF_Pixel{255, 255, 255, 255});
    registry.Add("Color Filter");
    DefinePopup(def, 2, 1, kAlphaChoices);
    registry.Add("Alpha");

    out_data->num_params = STAR_NUM_PARAMS;
    return registry.err();
}

// ---------------------------------------------------------------------------------------------
// Smart pre-render

// (num × extent) / den as the host sizes the downsampled layer: the product keeps its low 32
// bits and the division is unsigned. A zero denominator sizes nothing.
A_long DownsampledExtent(A_long extent, const PF_RationalScale& scale) {
    if (scale.den == 0) return 0;
    const A_u_long product = static_cast<A_u_long>(scale.num) * static_cast<A_u_long>(extent);
    return static_cast<A_long>(product / scale.den);
}

PF_Err SmartPreRender(PF_InData* in_data, PF_PreRenderExtra* extra) {
    if (!in_data || !extra || !extra->input || !extra->output || !extra->cb) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    PF_RenderRequest request = extra->input->output_request;

    // "Type" is checked out as the host expects and given back before the command ends.
    ParamCheckouts type(in_data, STAR_TYPE, STAR_TYPE);
    PF_Err err = type.CheckOut(STAR_TYPE);

    request.preserve_rgb_of_zero_alpha = true;
    PF_CheckoutResult checkout{};
    if (!err) {
        err = extra->cb->checkout_layer(in_data->effect_ref, STAR_INPUT, kInputCheckoutId, &request,
                                        in_data->current_time, in_data->time_step,
                                        in_data->time_scale, &checkout);
    }
    // A failed checkout fills no result: the previous offsets stay.
    if (!err) {
        g_XOffset = checkout.result_rect.left;
        g_YOffset = checkout.result_rect.top;
    }
    const PF_Err checkin = type.CheckInAll();
    if (!err) err = checkin;

    PF_PreRenderOutput& output = *extra->output;
    output.flags |= PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS;
    const A_long height = DownsampledExtent(in_data->height, in_data->downsample_y);
    const A_long width = DownsampledExtent(in_data->width, in_data->downsample_x);
    output.result_rect = PF_LRect{0, 0, width, height};
    output.max_result_rect = output.result_rect;

    if (!err && (in_data->downsample_x.den == 0 || in_data->downsample_y.den == 0)) {
        err = PF_Err_BAD_CALLBACK_PARAM;
    }
    return err;
}

// ---------------------------------------------------------------------------------------------
// Smart render

// Settings 1 to 4, the ones written before the host is asked to refresh "Boost Highlights".
void WriteFrameSettings(const PF_InData* in_data, const PF_ParamDef* params) {
    g_Aspect = static_cast<float>(in_data->pixel_aspect_ratio.num) /
               static_cast<float>(in_data->pixel_aspect_ratio.den);
    g_BlendEffect = static_cast<float>(params[STAR_EFFECT_BLEND].u.fs_d.value / 100.0);
    g_BlendOriginal = static_cast<float>(params[STAR_SOURCE_BLEND].u.fs_d.value / 100.0);
    g_Boost = static_cast<float>(params[STAR_BOOST].u.fs_d.value / 100.0);
}

// Settings 5 to 14. Every quotient is formed in double and rounded to float once.
void WriteStarSettings(const PF_ParamDef* params) {
    g_Angle = static_cast<float>(params[STAR_ANGLE].u.fs_d.value);
    // The 0.1 is the float constant widened to double, 0.10000000149011612, not the double 0.1.
    const double star_size = params[STAR_SIZE].u.fs_d.value;
    g_Power = static_cast<float>(5.0 / (star_size + static_cast<double>(0.1f)));
    g_Cutoff = static_cast<float>(params[STAR_CUTOFF].u.fs_d.value / 100.0);
    g_Type = params[STAR_TYPE].u.pd.value;
    g_fSaturation = static_cast<float>(params[STAR_COLOR_SHIFT].u.fs_d.value / 200.0 + 1.0);
    g_fFrequency = static_cast<float>(params[STAR_FREQUENCY].u.fs_d.value);
    // Choice 1 "Opaqe" gives 1, choice 2 "Original" 0; wrapping keeps a stray value defined.
    g_Alpha = static_cast<int>(2u - static_cast<A_u_long>(params[STAR_ALPHA].u.pd.value));
    const PF_Pixel& filter = params[STAR_COLOR_FILTER].u.cd.value;
    g_RMul = static_cast<float>(filter.red) / 255.0f;
    g_GMul = static_cast<float>(filter.green) / 255.0f;
    g_BMul = static_cast<float>(filter.blue) / 255.0f;
}

// The pipeline is sized by the output world: an empty one has nothing to render, and one beyond
// the renderer's 32-bit sizes is refused before any buffer exists.
PF_Err RenderFrame(const PF_LayerDef* input, PF_LayerDef* output, PF_PixelFormat format) {
    if (output->width <= 0 || output->height <= 0) return PF_Err_NONE;
    if (!FrameFitsRenderLimits(output->width, output->height)) return PF_Err_OUT_OF_MEMORY;
    RunStarPipeline(input, output, format);
    return PF_Err_NONE;
}

PF_Err ActuallyRender(PF_InData* in_data, PF_LayerDef* input, PF_ParamDef* params,
                      PF_OutData* out_data, PF_LayerDef* output) {
    // Throws 516 when the host has no basic suite, before anything is acquired.
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    RenderSuites host(in_data, out_data);

    PF_Err err = host.AcquireWorldSuite();
    PF_PixelFormat format = PF_PixelFormat_INVALID;
    if (!err) {
        err = host.world()->PF_GetPixelFormat ? host.world()->PF_GetPixelFormat(input, &format)
                                              : PF_Err_INVALID_CALLBACK;
    }
    if (!err) {
        WriteFrameSettings(in_data, params);
        // Without the Param Utils suite only the refresh is lost: the frame is still rendered
        // and the acquisition's error still returned.
        err = host.AcquireParamUtilsSuite();
        const PF_ParamUtilsSuite2* param_utils = host.param_utils();
        if (param_utils && param_utils->PF_UpdateParamUI) {
            param_utils->PF_UpdateParamUI(in_data->effect_ref, STAR_BOOST, &params[STAR_BOOST]);
        }
        WriteStarSettings(params);
        const PF_Err render = RenderFrame(input, output, format);
        if (!err) err = render;
    }
    const PF_Err release = host.Release();
    return err ? err : release;
}

PF_Err SmartRender(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra) {
    if (!in_data || !out_data || !extra || !extra->cb) return PF_Err_BAD_CALLBACK_PARAM;
    PF_EffectWorld* input = nullptr;
    PF_EffectWorld* output = nullptr;
    ParamCheckouts params(in_data, STAR_TYPE, STAR_ALPHA);

    PF_Err err = extra->cb->checkout_layer_pixels(in_data->effect_ref, kInputCheckoutId, &input);
    if (!err) err = extra->cb->checkout_output(in_data->effect_ref, &output);
    if (!err) err = params.CheckOutAll();
    // No input pixels (nothing of the layer to show) leaves the output as the host gave it.
    if (!err && input) {
        err = output ? ActuallyRender(in_data, input, params.records(), out_data, output)
                     : PF_Err_BAD_CALLBACK_PARAM;
    }
    const PF_Err checkin = params.CheckInAll();
    return err ? err : checkin;
}

PF_Err Dispatch(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                void* extra) {
    if (static_cast<A_u_long>(cmd) > PF_Cmd_SMART_RENDER) return PF_Err_NONE;
    switch (cmd) {
        case PF_Cmd_ABOUT:
            return About(in_data, out_data);
        case PF_Cmd_GLOBAL_SETUP:
            return GlobalSetup(out_data);
        case PF_Cmd_PARAMS_SETUP:
            return ParamsSetup(in_data, out_data);
        case PF_Cmd_FRAME_SETUP:
            return FrameSetup(out_data, params);
        case PF_Cmd_QUERY_DYNAMIC_FLAGS:
            return QueryDynamicFlags(in_data);
        case PF_Cmd_SMART_PRE_RENDER:
            return SmartPreRender(in_data, static_cast<PF_PreRenderExtra*>(extra));
        case PF_Cmd_SMART_RENDER:
            return SmartRender(in_data, out_data, static_cast<PF_SmartRenderExtra*>(extra));
        default:
            return PF_Err_NONE;
    }
}

}  // namespace

extern "C" PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                 PF_ParamDef* params[], PF_LayerDef* /*output*/, void* extra) {
    // An exception unwinding into the host would take the host down with it. By the time one
    // arrives here the command's suites are released and its parameters checked in.
    try {
        return Dispatch(cmd, in_data, out_data, params, extra);
    } catch (int code) {
        return code;
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}
