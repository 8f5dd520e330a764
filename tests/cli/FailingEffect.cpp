// A module that fails its smart render the way the star filter does when the host lacks a suite,
// so the program's handling of an effect's error code can be seen.
#include <cstring>

#include "platform/host/PF_Effect.h"

extern "C" __attribute__((visibility("default"))) PF_Err EntryPointFunc(
    PF_Cmd cmd, PF_InData*, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*, void*) {
    if (cmd != PF_Cmd_SMART_RENDER) return PF_Err_NONE;
    std::strcpy(out_data->return_msg, "Couldn't load suite.");
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    return PF_Err_BAD_CALLBACK_PARAM;
}
