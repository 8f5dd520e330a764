// Acquire and release host suites by name and version, reporting failures in the host's
// message buffer.
#pragma once

#include "platform/host/PF_Effect.h"

PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name,
                         A_long version, const char* error_message, const void** suite);

PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name,
                         A_long version, const char* error_message);

struct DRAWBOT_Suites {
    const void* drawbot_suiteP;
    const void* supplier_suiteP;
    const void* surface_suiteP;
    const void* path_suiteP;
};

PF_Err AEFX_AcquireDrawbotSuites(PF_InData* in_data, PF_OutData* out_data, DRAWBOT_Suites* suites);
PF_Err AEFX_ReleaseDrawbotSuites(PF_InData* in_data, PF_OutData* out_data);
