// Keeper of host suites: one slot per suite version, released through the basic suite when the
// handler is destroyed.
#pragma once

#include "platform/host/PF_Effect.h"

struct AEGP_SuiteHandlerTestAccess;

class AEGP_SuiteHandler {
public:
    static constexpr int kSlotCount = 127;

    // Throws the integer PF_Err_BAD_CALLBACK_PARAM when basic_suite is null.
    explicit AEGP_SuiteHandler(const SPBasicSuite* basic_suite);
    ~AEGP_SuiteHandler();

    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    void ReleaseSuite(const char* name, A_long version);

private:
    friend struct AEGP_SuiteHandlerTestAccess;

    void ReleaseAllSuites();
    [[noreturn]] void MissingSuiteError() const;

    const SPBasicSuite* basic_suite_;
    const void* slots_[kSlotCount];
};
