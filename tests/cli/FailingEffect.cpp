// A module that fails one command, so the program's handling of an effect's error codes can be
// seen. By default its smart render fails the way the star filter's does when the host lacks a
// suite; STARFILTER_FAIL_CODE, STARFILTER_FAIL_COMMAND (a selector) and STARFILTER_FAIL_MESSAGE
// (shown when not empty) choose another failure.
#include <cstdlib>
#include <cstring>

#include "platform/host/PF_Effect.h"

namespace {

long FromEnvironment(const char* name, long otherwise) {
    const char* text = std::getenv(name);
    return text ? std::strtol(text, nullptr, 10) : otherwise;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) PF_Err EntryPointFunc(
    PF_Cmd cmd, PF_InData*, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*, void*) {
    if (cmd != FromEnvironment("STARFILTER_FAIL_COMMAND", PF_Cmd_SMART_RENDER)) return PF_Err_NONE;
    const char* message = std::getenv("STARFILTER_FAIL_MESSAGE");
    if (!message) message = "Couldn't load suite.";
    if (*message) {
        std::strncpy(out_data->return_msg, message, PF_MAX_RETURN_MSG_LEN - 1);
        out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    }
    return static_cast<PF_Err>(FromEnvironment("STARFILTER_FAIL_CODE", PF_Err_BAD_CALLBACK_PARAM));
}
