// The star filter effect: its one exported entry point and the parameter indices its commands
// share with the host.
#pragma once

#include "platform/host/PF_Effect.h"

// Host order of the parameters, fixed by the order of registration.
enum StarParamIndex {
    STAR_INPUT = 0,  // the input layer, supplied by the host
    STAR_TYPE,
    STAR_SOURCE_BLEND,
    STAR_EFFECT_BLEND,
    STAR_BOOST,
    STAR_SIZE,
    STAR_CUTOFF,
    STAR_ANGLE,
    STAR_FREQUENCY,
    STAR_COLOR_SHIFT,
    STAR_COLOR_FILTER,
    STAR_ALPHA,
    STAR_NUM_PARAMS
};

// The only symbol the module exports. No exception leaves it: every command ends in a PF_Err.
extern "C" __attribute__((visibility("default"))) PF_Err EntryPointFunc(
    PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
    PF_LayerDef* output, void* extra);
