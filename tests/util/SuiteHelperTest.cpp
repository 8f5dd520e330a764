#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Util/AEFX_SuiteHelper.h"
#include "host/HostStandIn.h"

using standin::Callback;
using standin::HostStandIn;
using standin::SuiteAnswer;

namespace {

// Flags already set before the call, so the checks can tell that a report or-s in the
// display-error bit rather than overwriting out_flags.
constexpr A_long kHostFlags = 0x1 | PF_OutFlag_DEEP_COLOR_AWARE;
const char kEarlierMessage[] = "earlier message";
const char kAcquireDefault[] = "Not able to acquire AEFX Suite.";
const char kReleaseDefault[] = "Not able to release AEFX Suite.";
const char kLoadMessage[] = "Couldn't load suite.";
const char kReleaseMessage[] = "Couldn't release suite.";
const char kWorld[] = "PF World Suite";

// Something the host would never hand out, to tell an untouched pointer from a written one.
int g_sentinel_target;
const void* const kSentinel = &g_sentinel_target;

// out_data as the host passes it: some flags set and an earlier message in place.
void PrepareOutData(HostStandIn& host) {
    host.out_data().out_flags = kHostFlags;
    std::strcpy(host.out_data().return_msg, kEarlierMessage);
}

// Checks the report: nullptr expects out_data untouched, else the flag and the text, written by
// the host's sprintf with the text as its format.
void ExpectReport(HostStandIn& host, const char* message, const char* label) {
    const PF_OutData& out = host.out_data();
    // The no-report branch: flags, text and the sprintf count must all still be as PrepareOutData
    // left them.
    if (message == nullptr) {
        EXPECT_EQ(out.out_flags, kHostFlags) << label;
        EXPECT_STREQ(out.return_msg, kEarlierMessage) << label;
        EXPECT_EQ(host.CountOf(Callback::kSprintf), 0) << label;
        return;
    }
    EXPECT_EQ(out.out_flags, kHostFlags | PF_OutFlag_DISPLAY_ERROR_MESSAGE) << label;
    EXPECT_STREQ(out.return_msg, message) << label;
    const auto prints = host.CallsOf(Callback::kSprintf);
    // ASSERT returns from this helper only, so back() below is never reached on an empty list.
    ASSERT_FALSE(prints.empty()) << label;
    EXPECT_EQ(prints.back().format, message) << label;
    // The record is the sprintf destination, which must be return_msg itself.
    EXPECT_EQ(prints.back().record, static_cast<const void*>(out.return_msg)) << label;
}

TEST(SuiteHelpers, AcquireSuite) {
    struct Case {
        const char* name;
        const char* suite;
        bool basic_suite;
        bool rule;  // answer with `answer` instead of the host's own
        SuiteAnswer answer;
        const char* message;
        PF_Err result;
        bool pointer_written;  // else the caller's value stays
        bool pointer_null;
        const char* report;
    };
    // Going by the case names, {true, 7} fills the pointer yet answers 7, and {false, 0} leaves it
    // null with no error. The result follows the pointer, not the host's error. With no basic
    // suite the helper never reaches the host, so the pointer keeps the sentinel, and a null
    // message falls back to the default acquire text.
    const Case cases[] = {
        {"served suite", kWorld, true, false, {}, kLoadMessage, PF_Err_NONE, true, false, nullptr},
        {"host error but pointer filled", kWorld, true, true, {true, 7}, kLoadMessage, PF_Err_NONE, true,
         false, nullptr},
        {"no error but pointer null, default text", kWorld, true, true, {false, 0}, nullptr,
         PF_Err_BAD_CALLBACK_PARAM, true, true, kAcquireDefault},
        {"no error but pointer null, caller's text", kWorld, true, true, {false, 0}, kLoadMessage,
         PF_Err_BAD_CALLBACK_PARAM, true, true, kLoadMessage},
        {"suite the host does not know", "PF Nowhere Suite", true, false, {}, kLoadMessage,
         PF_Err_BAD_CALLBACK_PARAM, true, true, kLoadMessage},
        {"no basic suite leaves the pointer", kWorld, false, false, {}, nullptr,
         PF_Err_BAD_CALLBACK_PARAM, false, false, kAcquireDefault},
    };
    for (const Case& c : cases) {
        HostStandIn host;
        PrepareOutData(host);
        host.SetBasicSuiteMissing(!c.basic_suite);
        // Set before the call, so it replaces the host's own answer for this name at version 2,
        // the version requested below.
        if (c.rule) host.SetSuiteAnswer(c.suite, 2, c.answer);
        // Starts as the sentinel so a case can tell a pointer the helper never wrote from one it
        // set to null.
        const void* suite = kSentinel;
        EXPECT_EQ(AEFX_AcquireSuite(&host.in_data(), &host.out_data(), c.suite, 2, c.message, &suite),
                  c.result)
            << c.name;
        // The helper asks the host exactly once when the basic suite exists, and not at all when
        // it is missing.
        EXPECT_EQ(host.CountOf(Callback::kAcquireSuite), c.basic_suite ? 1 : 0) << c.name;
        if (!c.pointer_written) {
            EXPECT_EQ(suite, kSentinel) << c.name;
        } else {
            EXPECT_EQ(suite == nullptr, c.pointer_null) << c.name;
        }
        ExpectReport(host, c.report, c.name);
    }
}

TEST(SuiteHelpers, ReleaseSuite) {
    struct Case {
        const char* name;
        bool basic_suite;
        PF_Err host_answer;
        const char* message;
        PF_Err result;
        const char* report;
    };
    // The second case has the host fail the release, yet the helper still returns no error and
    // reports nothing.
    const Case cases[] = {
        {"host releases", true, PF_Err_NONE, kReleaseMessage, PF_Err_NONE, nullptr},
        {"host answer is not examined", true, PF_Err_INTERNAL_STRUCT_DAMAGED, kReleaseMessage,
         PF_Err_NONE, nullptr},
        {"no basic suite, default text", false, PF_Err_NONE, nullptr, PF_Err_BAD_CALLBACK_PARAM,
         kReleaseDefault},
        {"no basic suite, caller's text", false, PF_Err_NONE, kReleaseMessage,
         PF_Err_BAD_CALLBACK_PARAM, kReleaseMessage},
    };
    for (const Case& c : cases) {
        HostStandIn host;
        PrepareOutData(host);
        host.SetBasicSuiteMissing(!c.basic_suite);
        // Only a non-zero answer installs a failure, so the plain cases see the host's default
        // release.
        if (c.host_answer != PF_Err_NONE) host.FailCall(Callback::kReleaseSuite, 1, c.host_answer);
        EXPECT_EQ(AEFX_ReleaseSuite(&host.in_data(), &host.out_data(), "PF World Suite", 2,
                                    c.message),
                  c.result)
            << c.name;
        const auto releases = host.CallsOf(Callback::kReleaseSuite);
        // An ASSERT failure here returns from the whole test, so later cases would not run.
        ASSERT_EQ(releases.size(), c.basic_suite ? 1u : 0u) << c.name;
        if (c.basic_suite) {
            // The helper must pass the caller's name and version through unchanged.
            EXPECT_EQ(releases[0].suite_name, "PF World Suite") << c.name;
            EXPECT_EQ(releases[0].suite_version, 2) << c.name;
        }
        ExpectReport(host, c.report, c.name);
    }
}

// Parallel to kDrawbotVersions: index i pairs a name with its version, in the order the helper
// acquires them.
const char* const kDrawbotNames[] = {"DRAWBOT Draw Suite", "DRAWBOT Supplier Suite",
                                     "DRAWBOT Surface Suite", "DRAWBOT Path Suite"};
const A_long kDrawbotVersions[] = {1, 1, 2, 1};

void OfferDrawbot(HostStandIn& host) {
    // The default answer serves a suite, as the all-four case shows; a case that refuses one
    // overrides its entry afterwards.
    for (int i = 0; i < 4; ++i) host.SetSuiteAnswer(kDrawbotNames[i], kDrawbotVersions[i], {});
}

std::vector<std::string> SuiteCalls(const HostStandIn& host, Callback callback) {
    std::vector<std::string> calls;
    for (const auto& call : host.CallsOf(callback)) {
        calls.push_back(call.suite_name + " " + std::to_string(call.suite_version));
    }
    return calls;
}

const std::vector<std::string> kDrawbotOrder = {"DRAWBOT Draw Suite 1", "DRAWBOT Supplier Suite 1",
                                                "DRAWBOT Surface Suite 2", "DRAWBOT Path Suite 1"};

TEST(SuiteHelpers, AcquireDrawbotSuites) {
    struct Case {
        const char* name;
        bool basic_suite;
        int refused;  // index of the suite the host leaves null, or -1
        bool record;
        PF_Err result;
        int acquisitions;
        int acquired_fields;  // leading fields holding a suite; the refused one null, later untouched
        const char* report;
    };
    const char kNullRecord[] = "NULL suite pointer passed to AEFX_AcquireDrawbotSuites";
    // Acquisition stops at the first refusal. With Surface (index 2) refused, the host sees three
    // requests, fields 0 and 1 hold suites, field 2 is null and field 3 keeps the sentinel. A null
    // record is rejected before any host call, with its own text.
    const Case cases[] = {
        {"all four", true, -1, true, PF_Err_NONE, 4, 4, nullptr},
        {"surface refused stops the sequence", true, 2, true, PF_Err_BAD_CALLBACK_PARAM, 3, 2,
         kAcquireDefault},
        {"first refused", true, 0, true, PF_Err_BAD_CALLBACK_PARAM, 1, 0, kAcquireDefault},
        {"no basic suite", false, -1, true, PF_Err_BAD_CALLBACK_PARAM, 0, 0, kAcquireDefault},
        {"no record", true, -1, false, PF_Err_UNRECOGNIZED_PARAM_TYPE, 0, 0, kNullRecord},
    };
    for (const Case& c : cases) {
        HostStandIn host;
        PrepareOutData(host);
        OfferDrawbot(host);
        host.SetBasicSuiteMissing(!c.basic_suite);
        // Must follow OfferDrawbot so that the refusal replaces the default answer for that suite.
        if (c.refused >= 0) {
            host.SetSuiteAnswer(kDrawbotNames[c.refused], kDrawbotVersions[c.refused], {false, 0});
        }
        // Every field starts as the sentinel so that untouched ones show after an early stop.
        DRAWBOT_Suites suites{kSentinel, kSentinel, kSentinel, kSentinel};
        EXPECT_EQ(AEFX_AcquireDrawbotSuites(&host.in_data(), &host.out_data(),
                                            c.record ? &suites : nullptr),
                  c.result)
            << c.name;
        // The requests must be the first `acquisitions` entries of kDrawbotOrder: asked in that
        // order and nothing after a refusal.
        EXPECT_EQ(SuiteCalls(host, Callback::kAcquireSuite),
                  std::vector<std::string>(kDrawbotOrder.begin(),
                                           kDrawbotOrder.begin() + c.acquisitions))
            << c.name;
        const void* fields[] = {suites.drawbot_suiteP, suites.supplier_suiteP,
                                suites.surface_suiteP, suites.path_suiteP};
        for (int i = 0; i < 4; ++i) {
            // Checked in this order: a field below acquired_fields must hold a real suite, the
            // refused index must be null, and every other field must still be the sentinel.
            if (i < c.acquired_fields) {
                EXPECT_TRUE(fields[i] != nullptr && fields[i] != kSentinel) << c.name << " " << i;
            } else if (i == c.refused) {
                EXPECT_EQ(fields[i], nullptr) << c.name << " " << i;
            } else {
                EXPECT_EQ(fields[i], kSentinel) << c.name << " " << i;
            }
        }
        // A failing acquisition reports exactly once, however many suites were asked for.
        EXPECT_EQ(host.CountOf(Callback::kSprintf), c.report ? 1 : 0) << c.name;
        ExpectReport(host, c.report, c.name);
    }
}

TEST(SuiteHelpers, ReleaseDrawbotSuites) {
    struct Case {
        const char* name;
        bool basic_suite;
        int releases;
        int reports;  // one per suite it could not release
    };
    // Without a basic suite nothing reaches the host, yet each of the four suites gets its own
    // report and the result stays no error.
    const Case cases[] = {
        {"releases all four in order", true, 4, 0},
        {"no basic suite still returns 0", false, 0, 4},
    };
    for (const Case& c : cases) {
        HostStandIn host;
        PrepareOutData(host);
        host.SetBasicSuiteMissing(!c.basic_suite);
        // The host is told to fail a release; the helper must still return no error and still
        // release all four in order.
        host.FailCall(Callback::kReleaseSuite, 1, PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_EQ(AEFX_ReleaseDrawbotSuites(&host.in_data(), &host.out_data()), PF_Err_NONE)
            << c.name;
        EXPECT_EQ(SuiteCalls(host, Callback::kReleaseSuite),
                  std::vector<std::string>(kDrawbotOrder.begin(),
                                           kDrawbotOrder.begin() + c.releases))
            << c.name;
        EXPECT_EQ(host.CountOf(Callback::kSprintf), c.reports) << c.name;
        // ExpectReport checks only the last print, so after four reports return_msg must hold the
        // default release text.
        ExpectReport(host, c.reports ? kReleaseDefault : nullptr, c.name);
    }
}

}  // namespace
