/*
 * Drives an effect's entry point through its commands and answers every callback the effect makes,
 * logging each one. The callbacks are static functions placed in the utils, basic suite, world
 * suite, param utils, pre-render and smart-render tables. They find their host through the
 * file-wide g_active pointer, which the constructor and each Send set. Each callback first appends
 * a CallRecord, then consults Refusal or InjectedFault, where tests set failures or throws by call
 * number, before answering. Configure builds the input and output worlds from LayerSettings,
 * ParamsSetup gathers parameters through AddParam, and Send hands the effect the input layer plus
 * each registered parameter with any values set by SetPopup, SetFloat or SetColor.
 */
#include "host/HostStandIn.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace standin {

namespace {

// The host that callbacks without an effect reference belong to.
HostStandIn* g_active = nullptr;

// In the order of Callback.
const char* const kCallbackNames[] = {
    "add_param",       "checkout_param",        "checkin_param",
    "sprintf",         "strcpy",                "AcquireSuite",
    "ReleaseSuite",    "checkout_layer",        "checkout_layer_pixels",
    "checkin_layer_pixels", "checkout_output",  "PF_NewWorld",
    "PF_DisposeWorld", "PF_GetPixelFormat",     "PF_UpdateParamUI",
};
// CallbackName indexes this array by the enum's value, so a count that disagrees with
// kUpdateParamUI + 1 stops the build instead of letting a lookup read past the array.
static_assert(std::size(kCallbackNames) == static_cast<size_t>(Callback::kUpdateParamUI) + 1,
              "one name per callback");

// SuiteTable serves these two suites only at kServedSuiteVersion; any other name or version gets
// null.
const char kWorldSuiteName[] = "PF World Suite";
const char kParamUtilsSuiteName[] = "PF Param Utils Suite";
constexpr A_long kServedSuiteVersion = 2;

// One bit per channel; Configure puts it in every render request.
constexpr PF_ChannelMask kAllChannels = 0xF;

}  // namespace

// Sums in 64 bits so the right and bottom edges CheckoutLayer computes fit in 32 bits. Example:
// left 2147483600 with width 100 sums to 2147483700, above INT32_MAX, so the placement is refused.
// Only the upper bound is checked.
bool PlacementFits(A_long left, A_long top, A_long width, A_long height) {
    constexpr std::int64_t kMost = INT32_MAX;
    return std::int64_t{left} + width <= kMost && std::int64_t{top} + height <= kMost;
}

// Expects one of the enumerated values; the array has exactly one name per value.
const char* CallbackName(Callback callback) {
    return kCallbackNames[static_cast<int>(callback)];
}

// The tables the effect reaches. Every entry logs the call before it answers, so a failed or
// refused call is in the log too.
struct HostStandIn::Callbacks {
    // Logs every argument before any check, so a refused call still shows what the effect passed.
    // On success it copies the parameter's current definition, with any test-set value applied,
    // into the effect's struct. It also remembers that pointer with its index in checked_out_,
    // where CheckinParam later pairs it by pointer.
    static PF_Err CheckoutParam(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                                A_long time_step, A_u_long time_scale, PF_ParamDef* param) {
        HostStandIn* host = g_active;
        if (host == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
        // The reference into calls_ stays valid only until the next Record; nothing below appends
        // to the log.
        CallRecord& call = host->Record(Callback::kCheckoutParam, effect_ref);
        call.index = index;
        call.what_time = what_time;
        call.time_step = time_step;
        call.time_scale = time_scale;
        call.record = param;
        // Refusal comes before the null check, so a wrong effect_ref or an injected fault wins
        // over a null param.
        if (auto refused = host->Refusal(Callback::kCheckoutParam, effect_ref)) {
            return call.result = *refused;
        }
        if (param == nullptr) return call.result = PF_Err_BAD_CALLBACK_PARAM;
        const std::optional<PF_ParamDef> current = host->CurrentParam(index);
        // Index 0 always resolves to the input layer; other indices must have been registered
        // through AddParam.
        if (!current) return call.result = PF_Err_INVALID_INDEX;
        *param = *current;
        call.param = *current;
        host->checked_out_.emplace_back(param, index);
        return call.result = PF_Err_NONE;
    }

    // Searches checked_out_ from the newest entry, so a struct checked out twice is removed once
    // per checkin, latest first. An unknown or null pointer leaves the list alone and
    // resolved_index unset. The entry is removed even when the call is then refused.
    static PF_Err CheckinParam(PF_ProgPtr effect_ref, PF_ParamDef* param) {
        HostStandIn* host = g_active;
        if (host == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
        CallRecord& call = host->Record(Callback::kCheckinParam, effect_ref);
        call.record = param;
        auto& out = host->checked_out_;
        auto found = std::find_if(out.rbegin(), out.rend(),
                                  [param](const auto& entry) { return entry.first == param; });
        if (found != out.rend()) {
            call.resolved_index = found->second;
            // std::next(found).base() is the forward iterator to the same element the reverse
            // iterator points at.
            out.erase(std::next(found).base());
        }
        if (auto refused = host->Refusal(Callback::kCheckinParam, effect_ref)) {
            return call.result = *refused;
        }
        return call.result = param == nullptr ? PF_Err_BAD_CALLBACK_PARAM : PF_Err_NONE;
    }

    // Index -1 appends; so does the next free index. The host numbers the parameters from 1,
    // after its own input layer.
    static PF_Err AddParam(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDef* def) {
        HostStandIn* host = g_active;
        if (host == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
        CallRecord& call = host->Record(Callback::kAddParam, effect_ref);
        call.index = index;
        call.record = def;
        // The definition is copied before the refusal check, so the log shows what the effect
        // tried to add even when it is refused.
        if (def != nullptr) call.param = *def;
        if (auto refused = host->Refusal(Callback::kAddParam, effect_ref)) {
            return call.result = *refused;
        }
        if (def == nullptr) return call.result = PF_Err_BAD_CALLBACK_PARAM;
        // With two parameters registered, next is 3. Index -1 or 3 appends, while 2 or 5 returns
        // PF_Err_INVALID_INDEX, so an existing parameter is never replaced.
        const PF_ParamIndex next = static_cast<PF_ParamIndex>(host->registered_.size()) + 1;
        if (index != -1 && index != next) return call.result = PF_Err_INVALID_INDEX;
        RegisteredParam entry{next, *def, {}};
        // Choice names are kept only for popups that actually carry a names pointer.
        if (def->param_type == PF_Param_POPUP && def->u.pd.u.namesptr != nullptr) {
            entry.choices = def->u.pd.u.namesptr;
        }
        host->registered_.push_back(entry);
        return call.result = PF_Err_NONE;
    }

    // Like the host's own, it takes no length: the stand-in still keeps within a return
    // message, the only buffer the effect hands it, and logs the whole text.
    static int Sprintf(char* buffer, const char* format, ...) {
        // Formats twice: once with a copied va_list and a null buffer to measure, then into text.
        // The copy is needed because a va_list used by one vsnprintf call cannot be used again.
        va_list args;
        va_start(args, format);
        va_list measure;
        va_copy(measure, args);
        const int length = format ? std::vsnprintf(nullptr, 0, format, measure) : -1;
        va_end(measure);
        // A negative length, from a null format or a formatting error, leaves text empty and the
        // buffer untouched.
        std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
        if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
        va_end(args);
        if (buffer != nullptr && length >= 0) {
            // A message of L characters keeps min(L, PF_MAX_RETURN_MSG_LEN - 1) characters plus
            // the terminator in the buffer, while call.text keeps all L.
            const size_t kept = std::min(text.size(), size_t{PF_MAX_RETURN_MSG_LEN - 1});
            std::memcpy(buffer, text.data(), kept);
            buffer[kept] = '\0';
        }
        // Sprintf and Strcpy work with no active host and log only when one exists. They get no
        // effect_ref, so no refusal or fault applies to them.
        if (HostStandIn* host = g_active) {
            CallRecord& call = host->Record(Callback::kSprintf, nullptr);
            call.record = buffer;
            call.format = format ? format : "";
            call.text = text;
            call.result = length;
        }
        return length;
    }

    // The source text is logged in call.format. A null dest or src skips the copy and returns dest
    // as given.
    static char* Strcpy(char* dest, const char* src) {
        if (HostStandIn* host = g_active) {
            CallRecord& call = host->Record(Callback::kStrcpy, nullptr);
            call.record = dest;
            call.format = src ? src : "";
        }
        if (dest == nullptr || src == nullptr) return dest;
        return std::strcpy(dest, src);
    }

    // Answers in order: injected fault, null out-pointer, a test rule for this exact name and
    // version, then the served tables. A rule with provide set hands back the real table, or
    // empty_suite_ when none is served, and returns the rule's code even when that is an error.
    // Without a rule, an unserved name or version gets null and kSuiteNotFound.
    static SPErr AcquireSuite(const char* name, A_long version, const void** suite) {
        HostStandIn* host = g_active;
        if (host == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
        CallRecord& call = host->Record(Callback::kAcquireSuite, nullptr);
        call.suite_name = name ? name : "";
        call.suite_version = version;
        call.record = suite;
        // No effect_ref reaches this callback, so only InjectedFault applies, not Refusal.
        if (auto fault = host->InjectedFault(Callback::kAcquireSuite)) {
            return call.result = *fault;
        }
        if (suite == nullptr) return call.result = PF_Err_BAD_CALLBACK_PARAM;
        const std::string wanted = call.suite_name;
        const auto rule = std::find_if(
            host->suite_rules_.begin(), host->suite_rules_.end(),
            [&](const SuiteRule& r) { return r.name == wanted && r.version == version; });
        const void* table = host->SuiteTable(wanted, version);
        if (rule != host->suite_rules_.end()) {
            const bool provide = rule->answer.provide;
            *suite = provide ? (table ? table : host->empty_suite_.data()) : nullptr;
            return call.result = rule->answer.code;
        }
        *suite = table;
        return call.result = table ? PF_Err_NONE : kSuiteNotFound;
    }

    // Succeeds unless a fault is injected; it does not check that the suite was acquired.
    static SPErr ReleaseSuite(const char* name, A_long version) {
        HostStandIn* host = g_active;
        if (host == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
        CallRecord& call = host->Record(Callback::kReleaseSuite, nullptr);
        call.suite_name = name ? name : "";
        call.suite_version = version;
        return call.result = host->InjectedFault(Callback::kReleaseSuite).value_or(PF_Err_NONE);
    }

    // The input lies at the set offset within the output, with its own size.
    static PF_Err CheckoutLayer(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_id,
                                const PF_RenderRequest* request, A_long what_time,
                                A_long time_step, A_u_long time_scale,
                                PF_CheckoutResult* result) {
        HostStandIn* host = g_active;
        if (host == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
        CallRecord& call = host->Record(Callback::kCheckoutLayer, effect_ref);
        call.index = index;
        call.checkout_id = checkout_id;
        call.what_time = what_time;
        call.time_step = time_step;
        call.time_scale = time_scale;
        call.record = result;
        if (request != nullptr) call.request = *request;
        if (auto refused = host->Refusal(Callback::kCheckoutLayer, effect_ref)) {
            return call.result = *refused;
        }
        if (request == nullptr || result == nullptr) return call.result = PF_Err_BAD_CALLBACK_PARAM;
        // Only parameter 0, the input layer, can be checked out.
        if (index != 0) return call.result = PF_Err_INVALID_INDEX;
        const A_long left = host->input_offset_x_;
        const A_long top = host->input_offset_y_;
        const A_long width = host->input_->width(), height = host->input_->height();
        // Example: offset (10, 5) with a 64×32 input gives result_rect {10, 5, 74, 37}.
        if (!PlacementFits(left, top, width, height))
            return call.result = PF_Err_INTERNAL_STRUCT_DAMAGED;
        const PF_LRect rect{left, top, left + width, top + height};
        *result = PF_CheckoutResult{};
        result->result_rect = rect;
        // max_result_rect equals result_rect unless a test has set checkout_max_rect_.
        result->max_result_rect = host->checkout_max_rect_.value_or(rect);
        // Aspect and reference size come from the layer settings, not the input world, so they
        // differ from it when input_width or input_height override the size.
        result->par = host->layer_.pixel_aspect;
        result->ref_width = host->layer_.width;
        result->ref_height = host->layer_.height;
        return call.result = PF_Err_NONE;
    }

    static PF_Err CheckoutLayerPixels(PF_ProgPtr effect_ref, A_long checkout_id,
                                      PF_EffectWorld** pixels) {
        HostStandIn* host = g_active;
        if (host == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
        CallRecord& call = host->Record(Callback::kCheckoutLayerPixels, effect_ref);
        call.checkout_id = checkout_id;
        call.record = pixels;
        if (auto refused = host->Refusal(Callback::kCheckoutLayerPixels, effect_ref)) {
            return call.result = *refused;
        }
        if (pixels == nullptr) return call.result = PF_Err_BAD_CALLBACK_PARAM;
        *pixels = host->input_world_null_ ? nullptr : host->input_->def();
        return call.result = PF_Err_NONE;
    }

    static PF_Err CheckinLayerPixels(PF_ProgPtr effect_ref, A_long checkout_id) {
        HostStandIn* host = g_active;
        if (host == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
        CallRecord& call = host->Record(Callback::kCheckinLayerPixels, effect_ref);
        call.checkout_id = checkout_id;
        // Succeeds unless refused; the checkout_id is logged but not matched against any earlier
        // checkout.
        return call.result =
                   host->Refusal(Callback::kCheckinLayerPixels, effect_ref).value_or(PF_Err_NONE);
    }

    static PF_Err CheckoutOutput(PF_ProgPtr effect_ref, PF_EffectWorld** output) {
        HostStandIn* host = g_active;
        if (host == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
        CallRecord& call = host->Record(Callback::kCheckoutOutput, effect_ref);
        call.record = output;
        if (auto refused = host->Refusal(Callback::kCheckoutOutput, effect_ref)) {
            return call.result = *refused;
        }
        if (output == nullptr) return call.result = PF_Err_BAD_CALLBACK_PARAM;
        *output = host->output_->def();
        return call.result = PF_Err_NONE;
    }

    // This host makes no worlds on the effect's behalf.
    static PF_Err NewWorld(PF_ProgPtr effect_ref, A_long, A_long, PF_Boolean, PF_PixelFormat,
                           PF_EffectWorld* world) {
        HostStandIn* host = g_active;
        if (host == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
        CallRecord& call = host->Record(Callback::kNewWorld, effect_ref);
        call.record = world;
        // Without a refusal it returns PF_Err_INVALID_CALLBACK and leaves *world untouched.
        return call.result = host->Refusal(Callback::kNewWorld, effect_ref)
                                 .value_or(PF_Err_INVALID_CALLBACK);
    }

    static PF_Err DisposeWorld(PF_ProgPtr effect_ref, PF_EffectWorld* world) {
        HostStandIn* host = g_active;
        if (host == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
        CallRecord& call = host->Record(Callback::kDisposeWorld, effect_ref);
        call.record = world;
        return call.result = host->Refusal(Callback::kDisposeWorld, effect_ref)
                                 .value_or(PF_Err_INVALID_CALLBACK);
    }

    // Knows only the worlds it handed out.
    static PF_Err GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) {
        HostStandIn* host = g_active;
        if (host == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
        CallRecord& call = host->Record(Callback::kGetPixelFormat, nullptr);
        call.record = world;
        if (auto fault = host->InjectedFault(Callback::kGetPixelFormat)) {
            return call.result = *fault;
        }
        if (format == nullptr) return call.result = PF_Err_BAD_CALLBACK_PARAM;
        // A format forced by SetReportedPixelFormat is given for any world, even one the host
        // never handed out. Otherwise the world is matched by pointer identity, and the output's
        // depth comes through OutputDepthFor.
        if (host->reported_format_) {
            *format = *host->reported_format_;
        } else if (world == host->input_->def()) {
            *format = TraitsOf(host->layer_.depth).format;
        } else if (world == host->output_->def()) {
            *format = TraitsOf(OutputDepthFor(host->layer_.depth)).format;
        } else {
            return call.result = PF_Err_BAD_CALLBACK_PARAM;
        }
        return call.result = PF_Err_NONE;
    }

    static PF_Err UpdateParamUI(PF_ProgPtr effect_ref, PF_ParamIndex index,
                                const PF_ParamDef* def) {
        HostStandIn* host = g_active;
        if (host == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;
        CallRecord& call = host->Record(Callback::kUpdateParamUI, effect_ref);
        call.index = index;
        call.record = def;
        // Only logs the definition; the registered parameter and its stored value stay as they
        // were.
        if (def != nullptr) call.param = *def;
        if (auto refused = host->Refusal(Callback::kUpdateParamUI, effect_ref)) {
            return call.result = *refused;
        }
        return call.result = def == nullptr ? PF_Err_BAD_CALLBACK_PARAM : PF_Err_NONE;
    }
};

// Fills every callback table before Configure, whose in_data_ points at utils_ and basic_suite_.
// It then becomes the active host, so the latest constructed host answers callbacks until another
// is activated.
HostStandIn::HostStandIn(PF_EntryPointFunc entry, const LayerSettings& layer) : entry_(entry) {
    utils_.ansi.sprintf = &Callbacks::Sprintf;
    utils_.ansi.strcpy = &Callbacks::Strcpy;
    basic_suite_.AcquireSuite = &Callbacks::AcquireSuite;
    basic_suite_.ReleaseSuite = &Callbacks::ReleaseSuite;
    world_suite_.PF_NewWorld = &Callbacks::NewWorld;
    world_suite_.PF_DisposeWorld = &Callbacks::DisposeWorld;
    world_suite_.PF_GetPixelFormat = &Callbacks::GetPixelFormat;
    param_utils_suite_.PF_UpdateParamUI = &Callbacks::UpdateParamUI;
    pre_render_callbacks_.checkout_layer = &Callbacks::CheckoutLayer;
    smart_render_callbacks_.checkout_layer_pixels = &Callbacks::CheckoutLayerPixels;
    smart_render_callbacks_.checkin_layer_pixels = &Callbacks::CheckinLayerPixels;
    smart_render_callbacks_.checkout_output = &Callbacks::CheckoutOutput;
    Configure(layer);
    MakeActive();
}

// Clears g_active only while it still points here, so destroying an older host leaves a newer
// active one in place.
HostStandIn::~HostStandIn() {
    if (g_active == this) g_active = nullptr;
}

// Builds both worlds before changing any member, so if either allocation throws, the host keeps
// its previous worlds and settings. A non-positive input_width or input_height falls back to the
// downsampled output size. Registered parameters, values, faults and the call log are kept; only
// the checked-out list is cleared.
void HostStandIn::Configure(const LayerSettings& layer) {
    const A_long out_width = DownsampledSize(layer.width, layer.downsample_x);
    const A_long out_height = DownsampledSize(layer.height, layer.downsample_y);
    const A_long in_width = layer.input_width > 0 ? layer.input_width : out_width;
    const A_long in_height = layer.input_height > 0 ? layer.input_height : out_height;
    auto input = std::make_unique<World>(in_width, in_height, layer.depth, layer.input_rowbytes);
    auto output = std::make_unique<World>(out_width, out_height, OutputDepthFor(layer.depth),
                                          layer.output_rowbytes);
    layer_ = layer;
    input_ = std::move(input);
    output_ = std::move(output);
    checked_out_.clear();

    in_data_ = PF_InData{};
    in_data_.inter.checkout_param = &Callbacks::CheckoutParam;
    in_data_.inter.checkin_param = &Callbacks::CheckinParam;
    in_data_.inter.add_param = &Callbacks::AddParam;
    in_data_.utils = &utils_;
    // The effect's handle is this host's address; Refusal compares incoming references against it.
    in_data_.effect_ref = effect_ref();
    in_data_.current_time = layer.current_time;
    in_data_.time_step = layer.time_step;
    in_data_.time_scale = layer.time_scale;
    // The full layer size goes here, while the worlds and the request use the downsampled size.
    in_data_.width = layer.width;
    in_data_.height = layer.height;
    in_data_.downsample_x = layer.downsample_x;
    in_data_.downsample_y = layer.downsample_y;
    in_data_.pixel_aspect_ratio = layer.pixel_aspect;
    // Keeps a SetBasicSuiteMissing made before reconfiguring.
    in_data_.pica_basicP = basic_suite_missing_ ? nullptr : &basic_suite_;

    out_data_ = PF_OutData{};
    pre_render_output_ = PF_PreRenderOutput{};
    request_ = PF_RenderRequest{};
    // The request covers the whole downsampled output with all channels.
    request_.rect = {0, 0, out_width, out_height};
    request_.channel_mask = kAllChannels;
}

PF_ProgPtr HostStandIn::effect_ref() const {
    return reinterpret_cast<PF_ProgPtr>(const_cast<HostStandIn*>(this));
}

void HostStandIn::MakeActive() { g_active = this; }

void HostStandIn::RefreshLayerParam() {
    layer_param_ = PF_ParamDef{};
    layer_param_.param_type = PF_Param_LAYER;
    layer_param_.u.ld = *input_->def();
}

// Rebuilds the parameter array for every command: the input layer at 0, then each registered
// parameter in registration order with test-set values applied. command_params_ is a member, so
// the pointers stay valid throughout the entry call.
PF_Err HostStandIn::Send(PF_Cmd cmd, void* extra) {
    // Activates first, so callbacks made during this command reach this host even if another host
    // was created later.
    MakeActive();
    if (entry_ == nullptr) return PF_Err_INVALID_CALLBACK;
    RefreshLayerParam();
    command_params_.clear();
    command_params_.push_back(layer_param_);
    for (const RegisteredParam& param : registered_) {
        // Never empty here, since every registered index is found again in registered_.
        command_params_.push_back(*CurrentParam(param.index));
    }
    std::vector<PF_ParamDef*> pointers;
    for (PF_ParamDef& param : command_params_) pointers.push_back(&param);
    return entry_(cmd, &in_data_, &out_data_, pointers.data(), output_->def(), extra);
}

PF_Err HostStandIn::About() { return Send(PF_Cmd_ABOUT); }
PF_Err HostStandIn::GlobalSetup() { return Send(PF_Cmd_GLOBAL_SETUP); }
PF_Err HostStandIn::FrameSetup() { return Send(PF_Cmd_FRAME_SETUP); }
PF_Err HostStandIn::QueryDynamicFlags() { return Send(PF_Cmd_QUERY_DYNAMIC_FLAGS); }

// Forgets earlier registrations, so a repeated PARAMS_SETUP numbers parameters from 1 again;
// values set by index are kept.
PF_Err HostStandIn::ParamsSetup() {
    registered_.clear();
    return Send(PF_Cmd_PARAMS_SETUP);
}

// pre_render_output_ is a member that is not reset here, so SmartRender can pass on the
// pre_render_data the effect left in it.
PF_Err HostStandIn::SmartPreRender() {
    pre_render_input_ = PF_PreRenderInput{};
    pre_render_input_.output_request = request_;
    pre_render_input_.bitdepth = TraitsOf(layer_.depth).bitdepth;
    PF_PreRenderExtra extra{&pre_render_input_, &pre_render_output_, &pre_render_callbacks_};
    return Send(PF_Cmd_SMART_PRE_RENDER, &extra);
}

PF_Err HostStandIn::SmartRender() {
    smart_render_input_ = PF_SmartRenderInput{};
    smart_render_input_.output_request = request_;
    smart_render_input_.bitdepth = TraitsOf(layer_.depth).bitdepth;
    smart_render_input_.pre_render_data = pre_render_output_.pre_render_data;
    PF_SmartRenderExtra extra{&smart_render_input_, &smart_render_callbacks_};
    return Send(PF_Cmd_SMART_RENDER, &extra);
}

// The smart render runs only when the pre-render returned PF_Err_NONE; otherwise that error is
// returned.
PF_Err HostStandIn::RenderFrame() {
    const PF_Err err = SmartPreRender();
    return err != PF_Err_NONE ? err : SmartRender();
}

// Applies at the next CheckoutLayer, where PlacementFits refuses offsets that push the edges past
// INT32_MAX.
void HostStandIn::SetInputOffset(A_long x, A_long y) {
    input_offset_x_ = x;
    input_offset_y_ = y;
}

// ---------------------------------------------------------------------------------------------
// Parameters

namespace {

// Replaces the entry with the same index or appends one, so at most one value is kept per index,
// and the newest wins even if its type differs.
template <typename Values, typename Value>
void Upsert(Values& values, const Value& value) {
    for (auto& existing : values) {
        if (existing.index == value.index) {
            existing = value;
            return;
        }
    }
    values.push_back(value);
}

}  // namespace

// The choice is held as a double and turned back into an A_long by CurrentParam.
void HostStandIn::SetPopup(PF_ParamIndex index, A_long choice) {
    Upsert(values_, ParamValue{index, PF_Param_POPUP, static_cast<double>(choice), {}});
}

void HostStandIn::SetFloat(PF_ParamIndex index, double value) {
    Upsert(values_, ParamValue{index, PF_Param_FLOAT_SLIDER, value, {}});
}

void HostStandIn::SetColor(PF_ParamIndex index, PF_Pixel value) {
    Upsert(values_, ParamValue{index, PF_Param_COLOR, 0.0, value});
}

void HostStandIn::ClearParamValues() { values_.clear(); }

// Index 0 is rebuilt from the input world on each call. Other indices start from the definition
// AddParam stored. A stored value then goes into the union member chosen by the value's own type,
// not by the registered param_type.
std::optional<PF_ParamDef> HostStandIn::CurrentParam(PF_ParamIndex index) const {
    if (index == 0) {
        PF_ParamDef layer{};
        layer.param_type = PF_Param_LAYER;
        layer.u.ld = *input_->def();
        return layer;
    }
    const auto registered =
        std::find_if(registered_.begin(), registered_.end(),
                     [index](const RegisteredParam& p) { return p.index == index; });
    if (registered == registered_.end()) return std::nullopt;
    PF_ParamDef def = registered->def;
    for (const ParamValue& value : values_) {
        if (value.index != index) continue;
        switch (value.type) {
            case PF_Param_POPUP: def.u.pd.value = static_cast<A_long>(value.number); break;
            case PF_Param_FLOAT_SLIDER: def.u.fs_d.value = value.number; break;
            case PF_Param_COLOR: def.u.cd.value = value.color; break;
            default: break;
        }
    }
    return def;
}

// ---------------------------------------------------------------------------------------------
// The call log and faults

CallRecord& HostStandIn::Record(Callback callback, PF_ProgPtr effect_ref) {
    // push_back may reallocate calls_, so a reference from an earlier Record must not be kept
    // across another callback.
    CallRecord call;
    call.callback = callback;
    call.effect_ref = effect_ref;
    calls_.push_back(std::move(call));
    return calls_.back();
}

// Names come out in call order, one per logged call, refused calls included.
std::vector<std::string> HostStandIn::CallNames() const {
    std::vector<std::string> names;
    for (const CallRecord& call : calls_) names.emplace_back(CallbackName(call.callback));
    return names;
}

std::vector<CallRecord> HostStandIn::CallsOf(Callback callback) const {
    std::vector<CallRecord> found;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(found),
                 [callback](const CallRecord& call) { return call.callback == callback; });
    return found;
}

int HostStandIn::CountOf(Callback callback) const {
    return static_cast<int>(std::count_if(
        calls_.begin(), calls_.end(),
        [callback](const CallRecord& call) { return call.callback == callback; }));
}

void HostStandIn::ClearCalls() { calls_.clear(); }

// nth counts calls of that callback in the log, 1 being the first since construction or the last
// ClearCalls. A fault fires only on an exact match.
void HostStandIn::FailCall(Callback callback, int nth, PF_Err code) {
    faults_.push_back({callback, nth, code});
}

// nth 0 throws on every call; the code is thrown from the callback as a plain int.
void HostStandIn::ThrowFromCall(Callback callback, int nth, int code) {
    throws_.push_back({callback, nth, code});
}

// The call being answered is already in the log, so its count is its own number.
std::optional<PF_Err> HostStandIn::InjectedFault(Callback callback) const {
    // Refused calls count too, since they were logged first. Example: after
    // FailCall(kCheckoutParam, 2, e), the first checkout logs count 1 and passes, and the second
    // logs count 2 and returns e.
    const int nth = CountOf(callback);
    // Throws are checked before faults, so a matching throw wins over a fault for the same call.
    for (const Fault& thrown : throws_) {
        if (thrown.callback == callback && (thrown.nth == 0 || thrown.nth == nth)) {
            throw static_cast<int>(thrown.code);
        }
    }
    for (const Fault& fault : faults_) {
        if (fault.callback == callback && fault.nth == nth) return fault.code;
    }
    return std::nullopt;
}

// A callback given another instance's reference refuses it before any injected fault.
std::optional<PF_Err> HostStandIn::Refusal(Callback callback, PF_ProgPtr effect_ref) const {
    if (effect_ref != this->effect_ref()) return PF_Err_BAD_CALLBACK_PARAM;
    return InjectedFault(callback);
}

// Updates in_data_ now and is remembered, so a later Configure keeps it.
void HostStandIn::SetBasicSuiteMissing(bool missing) {
    basic_suite_missing_ = missing;
    in_data_.pica_basicP = missing ? nullptr : &basic_suite_;
}

// One rule per name and version pair; setting it again replaces the answer.
void HostStandIn::SetSuiteAnswer(const std::string& name, A_long version, SuiteAnswer answer) {
    for (SuiteRule& rule : suite_rules_) {
        if (rule.name == name && rule.version == version) {
            rule.answer = answer;
            return;
        }
    }
    suite_rules_.push_back({name, version, answer});
}

// The tables served whenever no suite rule matches; a rule may still return them.
const void* HostStandIn::SuiteTable(const std::string& name, A_long version) const {
    if (version != kServedSuiteVersion) return nullptr;
    if (name == kWorldSuiteName) return &world_suite_;
    if (name == kParamUtilsSuiteName) return &param_utils_suite_;
    return nullptr;
}

void HostStandIn::SetInputWorldNull(bool null_world) { input_world_null_ = null_world; }

void HostStandIn::SetReportedPixelFormat(std::optional<PF_PixelFormat> format) {
    reported_format_ = format;
}

// Restores every injected behaviour to its default, the basic suite pointer included. The call
// log, parameters, values and input offset are kept.
void HostStandIn::ClearFaults() {
    faults_.clear();
    throws_.clear();
    checkout_max_rect_.reset();
    suite_rules_.clear();
    basic_suite_missing_ = false;
    in_data_.pica_basicP = &basic_suite_;
    input_world_null_ = false;
    reported_format_.reset();
}

}  // namespace standin
