#include "Util/AEGP_SuiteHandler.h"

// The handler's only failure travels as a plain integer, which the entry point catches and
// returns to the host as the command's error.
void AEGP_SuiteHandler::MissingSuiteError() const {
    throw static_cast<int>(PF_Err_BAD_CALLBACK_PARAM);
}
