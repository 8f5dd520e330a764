// A minimal effect for the stand-in's loader: parameter setup registers one float slider; every
// other command checks it out and in again and returns the first error.
#include "platform/host/PF_Effect.h"

#ifndef STARFILTER_TEST_NO_ENTRY
extern "C" __attribute__((visibility("default"))) PF_Err EntryPointFunc(
    PF_Cmd cmd, PF_InData* in_data, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void*) {
    PF_ParamDef def{};
    if (cmd == PF_Cmd_PARAMS_SETUP) {
        def.param_type = PF_Param_FLOAT_SLIDER;
        def.u.fs_d.value = 3.0;
        return in_data->inter.add_param(in_data->effect_ref, -1, &def);
    }
    const PF_Err out = in_data->inter.checkout_param(in_data->effect_ref, 1, in_data->current_time,
                                                     in_data->time_step, in_data->time_scale, &def);
    const PF_Err in = in_data->inter.checkin_param(in_data->effect_ref, &def);
    return out != PF_Err_NONE ? out : in;
}
#else
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 0; }
#endif
