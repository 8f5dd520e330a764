// Our own definition of the host's effect interface: the records, callback tables, selectors,
// error codes and flags that the effect and our host stand-ins exchange. Only what the effect
// and a consistent host need is defined here; field order within a record is ours.
#pragma once

#include <cstdint>

typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef unsigned char A_u_char;
typedef unsigned char PF_Boolean;

typedef A_long PF_Err;
typedef A_long PF_Cmd;
typedef A_long PF_ParamIndex;
typedef A_long PF_ParamType;
typedef A_long PF_PixelFormat;
typedef A_long SPErr;

// The host's reference to one effect instance; the effect only hands it back to the host.
typedef struct PF_ProgressInfo* PF_ProgPtr;

// ---------------------------------------------------------------------------------------------
// Error codes

enum {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
    PF_Err_INVALID_INDEX = 513,
    PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
    PF_Err_INVALID_CALLBACK = 515,
    PF_Err_BAD_CALLBACK_PARAM = 516,
};

// ---------------------------------------------------------------------------------------------
// Command selectors (the ones the effect names; every other value up to 24 is a command it ignores)

enum {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_SEQUENCE_SETUP = 5,
    PF_Cmd_FRAME_SETUP = 10,
    PF_Cmd_RENDER = 11,
    PF_Cmd_FRAME_SETDOWN = 12,
    PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
    PF_Cmd_SMART_PRE_RENDER = 23,
    PF_Cmd_SMART_RENDER = 24,
    PF_Cmd_NUM_CMDS = 25,
};

// ---------------------------------------------------------------------------------------------
// Versions and flags

enum { PF_Stage_DEVELOP = 0, PF_Stage_ALPHA = 1, PF_Stage_BETA = 2, PF_Stage_RELEASE = 3 };

// Build in bits 0-8, stage in 9-10, fix version in 11-14, sub-version in 15-18, version in 19-21.
#define PF_VERSION(vers, subvers, bugvers, stage, build)                                        \
    ((A_u_long)((((vers) & 0x7) << 19) | (((subvers) & 0xF) << 15) | (((bugvers) & 0xF) << 11) | \
                (((stage) & 0x3) << 9) | ((build) & 0x1FF)))

enum {
    PF_OutFlag_NONE = 0,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 0x100,
    PF_OutFlag_I_EXPAND_BUFFER = 0x200,
    PF_OutFlag_DEEP_COLOR_AWARE = 0x02000000,
};

enum {
    PF_OutFlag2_NONE = 0,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 0x8,
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 0x400,
    PF_OutFlag2_FLOAT_COLOR_AWARE = 0x1000,
};

enum { PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS = 0x1 };

enum {
    PF_Param_LAYER = 0,
    PF_Param_COLOR = 5,
    PF_Param_POPUP = 7,
    PF_Param_FLOAT_SLIDER = 10,
};

enum { PF_ValueDisplayFlag_NONE = 0, PF_ValueDisplayFlag_PERCENT = 1 };

// Pixel-format codes as the host reports them; each reads as four characters in memory.
enum : A_long {
    PF_PixelFormat_ARGB32 = 0x62677261,   // 8 bits per channel: "argb"
    PF_PixelFormat_ARGB64 = 0x36316561,   // 16 bits per channel: "ae16"
    PF_PixelFormat_ARGB128 = 0x32336561,  // 32-bit float per channel: "ae32"
    PF_PixelFormat_INVALID = 0x66646162,  // "badf"
};

// ---------------------------------------------------------------------------------------------
// Geometry and pixels

struct PF_LRect {
    A_long left, top, right, bottom;
};

struct PF_Point {
    A_long h, v;
};

struct PF_RationalScale {
    A_long num;
    A_u_long den;
};

struct PF_Pixel {
    A_u_char alpha, red, green, blue;
};
typedef PF_Pixel PF_Pixel8;

struct PF_Pixel16 {
    A_u_short alpha, red, green, blue;
};

struct PF_PixelFloat {
    float alpha, red, green, blue;
};

// An image: `rowbytes` is the signed distance in bytes from one row to the next.
struct PF_LayerDef {
    void* data;
    A_long rowbytes;
    A_long width;
    A_long height;
    PF_LRect extent_hint;
    A_long world_flags;
};
typedef PF_LayerDef PF_EffectWorld;

// ---------------------------------------------------------------------------------------------
// Parameters

struct PF_PopupDef {
    A_long value;  // current choice, counted from 1
    A_short num_choices;
    A_short dephault;
    union {
        A_long id;
        const char* namesptr;  // choices separated by '|'
    } u;
};

enum { PF_MAX_EFFECT_PARAM_NAME_LEN = 31 };

// value_desc comes last so that no popup field shares its bytes: a definition record reused
// from a popup for a slider reaches the host with value_desc still empty.
struct PF_FloatSliderDef {
    double value;
    float valid_min, valid_max;
    float slider_min, slider_max;
    float dephault;
    A_short precision;
    A_short display_flags;
    A_u_long fs_flags;
    float curve_tolerance;
    char value_desc[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
};

struct PF_ColorDef {
    PF_Pixel value;
    PF_Pixel dephault;
};

union PF_ParamDefUnion {
    PF_LayerDef ld;
    PF_PopupDef pd;
    PF_FloatSliderDef fs_d;
    PF_ColorDef cd;
};

struct PF_ParamDef {
    union {
        A_long id;
        A_long change_flags;
    } uu;
    A_u_short ui_flags;
    A_short ui_width;
    A_short ui_height;
    PF_ParamType param_type;
    char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
    A_long flags;
    PF_ParamDefUnion u;
};
typedef PF_ParamDef* PF_ParamList[];

// ---------------------------------------------------------------------------------------------
// Callbacks

struct PF_InteractCallbacks {
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                             A_long time_step, A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDef* def);
};

struct PF_ANSICallbacks {
    int (*sprintf)(char* buffer, const char* format, ...);
    char* (*strcpy)(char* dest, const char* src);
};

struct PF_UtilCallbacks {
    PF_ANSICallbacks ansi;
};

// The host's suite-acquisition interface.
struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, A_long version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, A_long version);
};

// "PF World Suite" version 2.
struct PF_WorldSuite2 {
    PF_Err (*PF_NewWorld)(PF_ProgPtr effect_ref, A_long width, A_long height,
                          PF_Boolean clear_pix, PF_PixelFormat format, PF_EffectWorld* world);
    PF_Err (*PF_DisposeWorld)(PF_ProgPtr effect_ref, PF_EffectWorld* world);
    PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* world, PF_PixelFormat* format);
};

// "PF Param Utils Suite" version 2.
struct PF_ParamUtilsSuite2 {
    PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex index, const PF_ParamDef* def);
};

// ---------------------------------------------------------------------------------------------
// The per-command records

struct PF_InData {
    PF_InteractCallbacks inter;
    PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    A_long current_time;
    A_long time_step;
    A_u_long time_scale;
    A_long width;
    A_long height;
    A_long output_origin_x;
    A_long output_origin_y;
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    const SPBasicSuite* pica_basicP;
};

enum { PF_MAX_RETURN_MSG_LEN = 256 };

struct PF_OutData {
    A_u_long my_version;
    A_long num_params;
    A_long width;
    A_long height;
    PF_Point origin;
    A_long out_flags;
    A_long out_flags2;
    char return_msg[PF_MAX_RETURN_MSG_LEN];
};

// ---------------------------------------------------------------------------------------------
// Smart pre-render and smart render

typedef A_long PF_Field;
typedef A_long PF_ChannelMask;

struct PF_RenderRequest {
    PF_LRect rect;
    PF_Field field;
    PF_ChannelMask channel_mask;
    PF_Boolean preserve_rgb_of_zero_alpha;
    char unused[3];
    A_long reserved[4];
};

struct PF_CheckoutResult {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_RationalScale par;
    A_long solid;
    A_long ref_width;
    A_long ref_height;
};

struct PF_PreRenderInput {
    PF_RenderRequest output_request;
    A_short bitdepth;
};

typedef void (*PF_DeletePreRenderDataFunc)(void* pre_render_data);

struct PF_PreRenderOutput {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_Boolean solid;
    PF_Boolean reserved;
    A_short flags;
    void* pre_render_data;
    PF_DeletePreRenderDataFunc delete_pre_render_data_func;
};

struct PF_PreRenderCallbacks {
    PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_id,
                             const PF_RenderRequest* request, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_CheckoutResult* result);
};

struct PF_PreRenderExtra {
    PF_PreRenderInput* input;
    PF_PreRenderOutput* output;
    PF_PreRenderCallbacks* cb;
};

struct PF_SmartRenderInput {
    PF_RenderRequest output_request;
    A_short bitdepth;
    void* pre_render_data;
};

struct PF_SmartRenderCallbacks {
    PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id,
                                    PF_EffectWorld** pixels);
    PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id);
    PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
};

struct PF_SmartRenderExtra {
    PF_SmartRenderInput* input;
    PF_SmartRenderCallbacks* cb;
};

// ---------------------------------------------------------------------------------------------
// The entry point a plug-in module exports.

typedef PF_Err (*PF_EntryPointFunc)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                    PF_ParamDef* params[], PF_LayerDef* output, void* extra);

#define PF_ENTRY_POINT_NAME "EntryPointFunc"
