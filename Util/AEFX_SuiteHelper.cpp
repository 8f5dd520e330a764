#include "Util/AEFX_SuiteHelper.h"

namespace {

const char kAcquireFailed[] = "Not able to acquire AEFX Suite.";
const char kReleaseFailed[] = "Not able to release AEFX Suite.";
const char kNoDrawbotRecord[] = "NULL suite pointer passed to AEFX_AcquireDrawbotSuites";

// The message is handed to the host's sprintf as the format itself, so it must carry no
// per-cent sign.
void ReportError(PF_InData* in_data, PF_OutData* out_data, const char* message) {
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    in_data->utils->ansi.sprintf(out_data->return_msg, message);
}

// Only the pointer tells success: a host may fill it and still answer with an error, or answer
// no error and leave it null.
bool TryAcquire(PF_InData* in_data, const char* name, A_long version, const void** suite) {
    if (in_data->pica_basicP == nullptr) {
        return false;
    }
    in_data->pica_basicP->AcquireSuite(name, version, suite);
    return *suite != nullptr;
}

struct DrawbotRow {
    const char* name;
    A_long version;
    const void* DRAWBOT_Suites::*field;
};

// Acquisition and release both walk this order.
const DrawbotRow kDrawbotRows[] = {
    {"DRAWBOT Draw Suite", 1, &DRAWBOT_Suites::drawbot_suiteP},
    {"DRAWBOT Supplier Suite", 1, &DRAWBOT_Suites::supplier_suiteP},
    {"DRAWBOT Surface Suite", 2, &DRAWBOT_Suites::surface_suiteP},
    {"DRAWBOT Path Suite", 1, &DRAWBOT_Suites::path_suiteP},
};

}  // namespace

PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name,
                         A_long version, const char* error_message, const void** suite) {
    if (TryAcquire(in_data, name, version, suite)) {
        return PF_Err_NONE;
    }
    ReportError(in_data, out_data, error_message != nullptr ? error_message : kAcquireFailed);
    return PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name,
                         A_long version, const char* error_message) {
    if (in_data->pica_basicP != nullptr) {
        in_data->pica_basicP->ReleaseSuite(name, version);
        return PF_Err_NONE;
    }
    ReportError(in_data, out_data, error_message != nullptr ? error_message : kReleaseFailed);
    return PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err AEFX_AcquireDrawbotSuites(PF_InData* in_data, PF_OutData* out_data,
                                 DRAWBOT_Suites* suites) {
    if (suites == nullptr) {
        ReportError(in_data, out_data, kNoDrawbotRecord);
        return PF_Err_UNRECOGNIZED_PARAM_TYPE;
    }
    for (const DrawbotRow& row : kDrawbotRows) {
        if (!TryAcquire(in_data, row.name, row.version, &(suites->*row.field))) {
            ReportError(in_data, out_data, kAcquireFailed);
            return PF_Err_BAD_CALLBACK_PARAM;
        }
    }
    return PF_Err_NONE;
}

// Every release is attempted, and a missing basic suite is reported once per suite; the set's
// release never fails.
PF_Err AEFX_ReleaseDrawbotSuites(PF_InData* in_data, PF_OutData* out_data) {
    for (const DrawbotRow& row : kDrawbotRows) {
        if (in_data->pica_basicP != nullptr) {
            in_data->pica_basicP->ReleaseSuite(row.name, row.version);
        } else {
            ReportError(in_data, out_data, kReleaseFailed);
        }
    }
    return PF_Err_NONE;
}
