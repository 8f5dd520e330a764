// The host suite utilities against the host stand-in, which records every call they make.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "Util/AEFX_SuiteHelper.h"
#include "Util/AEGP_SuiteHandler.h"
#include "host/HostStandIn.h"

using standin::Callback;
using standin::HostStandIn;

struct AEGP_SuiteHandlerTestAccess {
    static void Fill(AEGP_SuiteHandler& handler, int slot) { handler.slots_[slot] = &handler; }
};

namespace {

// The host's suite calls of one kind, as "name version".
std::vector<std::string> SuiteCalls(const HostStandIn& host, Callback callback) {
    std::vector<std::string> calls;
    for (const auto& call : host.CallsOf(callback))
        calls.push_back(call.suite_name + " " + std::to_string(call.suite_version));
    return calls;
}

// What one handler's life releases with these slots filled; it makes no other call.
std::vector<std::string> ReleasesWithSlots(HostStandIn& host, const std::vector<int>& slots) {
    {
        AEGP_SuiteHandler handler(host.in_data().pica_basicP);
        for (int slot : slots) AEGP_SuiteHandlerTestAccess::Fill(handler, slot);
    }
    EXPECT_EQ(host.calls().size(), host.CallsOf(Callback::kReleaseSuite).size());
    return SuiteCalls(host, Callback::kReleaseSuite);
}

TEST(SuiteHandler, NullBasicSuiteThrows516AndCallsNothing) {
    HostStandIn host;
    int thrown = 0;
    try { AEGP_SuiteHandler handler(nullptr); } catch (int code) { thrown = code; }
    EXPECT_EQ(thrown, PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_TRUE(host.calls().empty());
}

TEST(SuiteHandler, FilledSlotsAreReleasedInReleaseOrder) {
    struct Case { const char* name; std::vector<int> slots; std::vector<std::string> releases; };
    const Case cases[] = {
        {"nothing filled, nothing released", {}, {}},
        {"slot 3 goes before slot 0", {0, 3}, {"AEGP Marker Suite 1", "AEGP Keyframe Suite 4"}},
        {"slots 79 and 114 are never released", {79, 114}, {}},
        {"slot 113 sits between slots 94 and 95", {95, 113, 94},
         {"AEGP Layer Suite 14", "PF AE Adv Item Suite 1", "AEGP Layer Suite 5"}},
    };
    for (const Case& c : cases) {
        HostStandIn host;
        EXPECT_EQ(ReleasesWithSlots(host, c.slots), c.releases) << c.name;
    }
}

// The host refusing the first release stops nothing: its answers are not examined.
TEST(SuiteHandler, EverySlotFilledReleasesTheWholeTableOnce) {
    HostStandIn host;
    host.FailCall(Callback::kReleaseSuite, 1, PF_Err_INTERNAL_STRUCT_DAMAGED);
    std::vector<int> every_slot(AEGP_SuiteHandler::kSlotCount);
    std::iota(every_slot.begin(), every_slot.end(), 0);
    const std::vector<std::string> releases = ReleasesWithSlots(host, every_slot);
    ASSERT_EQ(releases.size(), 125u);
    const std::set<std::string> released(releases.begin(), releases.end());
    EXPECT_EQ(released.size(), 125u);
    EXPECT_EQ(releases.back(), "SP Suites Suite 2");
    for (const char* spelled : {"AEGP Render Asyc Manager Suite 1", "PF iterate16 Suite 1",
                                "PF iterateFloat Suite 1", "PF Iterate8 Suite 1",
                                "PF ColorParamSuite 1", "AE Plugin Helper Suite2 2",
                                "PF World Suite 1", "PF Param Utils Suite 3"})
        EXPECT_EQ(released.count(spelled), 1u) << spelled;
    // Neither in the version the smart render acquires.
    EXPECT_EQ(released.count("PF World Suite 2") + released.count("PF Param Utils Suite 2"), 0u);
}

// A handler destroyed while an exception leaves its scope still releases every filled slot, and a
// release that throws neither ends the process nor replaces the exception on its way out.
TEST(SuiteHandler, ReleasesThatThrowDuringUnwindingKeepTheFirstException) {
    HostStandIn host;
    host.ThrowFromCall(Callback::kReleaseSuite, 0, 44);
    int caught = 0;
    try {
        AEGP_SuiteHandler handler(host.in_data().pica_basicP);
        AEGP_SuiteHandlerTestAccess::Fill(handler, 0);
        AEGP_SuiteHandlerTestAccess::Fill(handler, 3);
        throw 7;
    } catch (int code) {
        caught = code;
    }
    EXPECT_EQ(caught, 7);
    EXPECT_EQ(SuiteCalls(host, Callback::kReleaseSuite),
              (std::vector<std::string>{"AEGP Marker Suite 1", "AEGP Keyframe Suite 4"}));
}

constexpr A_long kHostFlags = 0x1 | PF_OutFlag_DEEP_COLOR_AWARE;
const char kEarlier[] = "earlier message";
const char kAcquireDefault[] = "Not able to acquire AEFX Suite.";
const char kReleaseDefault[] = "Not able to release AEFX Suite.";
const char kLoad[] = "Couldn't load suite.";
const char kRelease[] = "Couldn't release suite.";
int g_sentinel_target;
const void* const kSentinel = &g_sentinel_target;  // no suite the host hands out

// A suite pointer afterwards: S a suite, 0 null, - as the caller left it.
char Held(const void* suite) { return !suite ? '0' : suite == kSentinel ? '-' : 'S'; }

// A host with or without a basic suite, whose out_data holds some flags and an earlier message.
struct HelperHost : HostStandIn {
    explicit HelperHost(bool basic_suite) {
        SetBasicSuiteMissing(!basic_suite);
        out_data().out_flags = kHostFlags;
        std::strcpy(out_data().return_msg, kEarlier);
    }
};

// nullptr: out_data untouched. Else the display-error bit or-ed in and the text printed into
// return_msg by the host's sprintf, `reports` times, with the text itself as the format.
void ExpectReport(HostStandIn& host, const char* message, size_t reports = 1) {
    const PF_OutData& out = host.out_data();
    const auto prints = host.CallsOf(Callback::kSprintf);
    EXPECT_EQ(out.out_flags, kHostFlags | (message ? PF_OutFlag_DISPLAY_ERROR_MESSAGE : 0));
    EXPECT_STREQ(out.return_msg, message ? message : kEarlier);
    ASSERT_EQ(prints.size(), message ? reports : 0u);
    if (!message) return;
    EXPECT_EQ(prints.back().format, message);
    EXPECT_EQ(prints.back().record, static_cast<const void*>(out.return_msg));
}

TEST(SuiteHelpers, AcquireSuite) {
    struct Case { const char* name; bool basic; standin::SuiteAnswer answer; const char* message;
                  PF_Err result; char pointer; const char* report; };
    const Case cases[] = {
        {"host error, pointer filled", true, {true, 7}, kLoad, PF_Err_NONE, 'S', nullptr},
        {"no error, pointer null", true, {false, 0}, nullptr, 516, '0', kAcquireDefault},
        {"no basic suite", false, {}, nullptr, 516, '-', kAcquireDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HelperHost host(c.basic);
        host.SetSuiteAnswer("PF World Suite", 2, c.answer);
        const void* suite = kSentinel;
        EXPECT_EQ(AEFX_AcquireSuite(&host.in_data(), &host.out_data(), "PF World Suite", 2,
                                    c.message, &suite),
                  c.result);
        EXPECT_EQ(SuiteCalls(host, Callback::kAcquireSuite),
                  std::vector<std::string>(c.basic ? 1 : 0, "PF World Suite 2"));
        EXPECT_EQ(Held(suite), c.pointer);
        ExpectReport(host, c.report);
    }
}

TEST(SuiteHelpers, ReleaseSuite) {
    struct Case { const char* name; bool basic; PF_Err host_answer; const char* message;
                  PF_Err result; const char* report; };
    const Case cases[] = {
        {"host answer not examined", true, PF_Err_INTERNAL_STRUCT_DAMAGED, kRelease, 0, nullptr},
        {"no basic suite", false, PF_Err_NONE, nullptr, 516, kReleaseDefault},
        {"no basic suite, caller's text", false, PF_Err_NONE, kRelease, 516, kRelease},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HelperHost host(c.basic);
        if (c.host_answer) host.FailCall(Callback::kReleaseSuite, 1, c.host_answer);
        EXPECT_EQ(AEFX_ReleaseSuite(&host.in_data(), &host.out_data(), "PF World Suite", 2,
                                    c.message),
                  c.result);
        EXPECT_EQ(SuiteCalls(host, Callback::kReleaseSuite),
                  std::vector<std::string>(c.basic ? 1 : 0, "PF World Suite 2"));
        ExpectReport(host, c.report);
    }
}

const std::vector<std::string> kDrawbot = {"DRAWBOT Draw Suite 1", "DRAWBOT Supplier Suite 1",
                                           "DRAWBOT Surface Suite 2", "DRAWBOT Path Suite 1"};

TEST(SuiteHelpers, AcquireDrawbotSuitesStopsAtTheFirstFailure) {
    struct Case { const char* name; bool basic; int refused; bool record; PF_Err result;
                  int asked; const char* fields; const char* report; };
    const char kNullRecord[] = "NULL suite pointer passed to AEFX_AcquireDrawbotSuites";
    const Case cases[] = {
        {"all four", true, -1, true, PF_Err_NONE, 4, "SSSS", nullptr},
        {"surface refused", true, 2, true, 516, 3, "SS0-", kAcquireDefault},
        {"no basic suite", false, -1, true, 516, 0, "----", kAcquireDefault},
        {"no record", true, -1, false, PF_Err_UNRECOGNIZED_PARAM_TYPE, 0, "----", kNullRecord},
    };
    const char* names[] = {"DRAWBOT Draw Suite", "DRAWBOT Supplier Suite",
                           "DRAWBOT Surface Suite", "DRAWBOT Path Suite"};
    const A_long versions[] = {1, 1, 2, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HelperHost host(c.basic);
        for (int i = 0; i < 4; ++i) host.SetSuiteAnswer(names[i], versions[i], {i != c.refused, 0});
        DRAWBOT_Suites suites{kSentinel, kSentinel, kSentinel, kSentinel};
        EXPECT_EQ(AEFX_AcquireDrawbotSuites(&host.in_data(), &host.out_data(),
                                            c.record ? &suites : nullptr),
                  c.result);
        EXPECT_EQ(SuiteCalls(host, Callback::kAcquireSuite),
                  std::vector<std::string>(kDrawbot.begin(), kDrawbot.begin() + c.asked));
        const void* fields[] = {suites.drawbot_suiteP, suites.supplier_suiteP,
                                suites.surface_suiteP, suites.path_suiteP};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Held(fields[i]), c.fields[i]) << i;
        ExpectReport(host, c.report);
    }
}

// Each suite is released, or reported, whatever became of the one before; the result is 0.
TEST(SuiteHelpers, ReleaseDrawbotSuites) {
    for (bool basic : {true, false}) {
        HelperHost host(basic);
        host.FailCall(Callback::kReleaseSuite, 1, PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_EQ(AEFX_ReleaseDrawbotSuites(&host.in_data(), &host.out_data()), PF_Err_NONE);
        EXPECT_EQ(SuiteCalls(host, Callback::kReleaseSuite),
                  basic ? kDrawbot : std::vector<std::string>{});
        ExpectReport(host, basic ? nullptr : kReleaseDefault, 4);
    }
}

}  // namespace
