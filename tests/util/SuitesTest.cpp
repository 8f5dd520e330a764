// The host suite utilities against the host stand-in, which records every call they make.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "Util/AEFX_SuiteHelper.h"
#include "Util/AEGP_SuiteHandler.h"
#include "host/HostStandIn.h"

using standin::Callback;
using standin::HostStandIn;

// Writes the handler's own address into a slot. Any non-null pointer will do, so a slot counts as
// filled without acquiring a suite from the host.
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
        // The inner scope destroys the handler before the checks below, so its release pass has
        // already run.
        AEGP_SuiteHandler handler(host.in_data().pica_basicP);
        for (int slot : slots) AEGP_SuiteHandlerTestAccess::Fill(handler, slot);
    }
    // Compared with the host's full call list, not only its releases.
    EXPECT_EQ(host.calls().size(), host.CallsOf(Callback::kReleaseSuite).size());
    return SuiteCalls(host, Callback::kReleaseSuite);
}

// One row of the release pass: suite name, version, and the handler slot whose pointer triggers
// that release.
struct ReleaseRow { const char* name; A_long version; int slot; };

// The release pass's table, row by row in release order: name, version and slot. Slots 79 and
// 114 belong to no row.
const ReleaseRow kReleaseTable[] = {
    {"AEGP Marker Suite", 1, 3}, {"AEGP Marker Suite", 2, 4}, {"AEGP Layer Suite", 8, 12},
    {"AEGP Layer Suite", 10, 13}, {"AEGP Stream Suite", 9, 2}, {"AEGP Stream Suite", 8, 1},
    {"AEGP Stream Suite", 7, 14}, {"AEGP Stream Suite", 4, 99}, {"AEGP Dynamic Stream Suite", 2, 15},
    {"AEGP Dynamic Stream Suite", 3, 16}, {"AEGP Dynamic Stream Suite", 5, 17}, {"AEGP Keyframe Suite", 4, 0},
    {"AEGP Keyframe Suite", 3, 18}, {"AEGP Keyframe Suite", 1, 102}, {"AEGP Comp Suite", 9, 5},
    {"AEGP Comp Suite", 11, 6}, {"AEGP Comp Suite", 14, 7}, {"AEGP Comp Suite", 15, 8},
    {"AEGP Comp Suite", 18, 9}, {"AEGP Comp Suite", 19, 10}, {"AEGP Comp Suite", 21, 11},
    {"AEGP Canvas Suite", 10, 19}, {"AEGP Canvas Suite", 11, 20}, {"AEGP Canvas Suite", 13, 21},
    {"AEGP Canvas Suite", 14, 22}, {"AEGP Camera Suite", 2, 23}, {"AEGP Register Suite", 6, 24},
    {"AEGP Item Suite", 13, 26}, {"AEGP Item Suite", 11, 27}, {"AEGP Item Suite", 10, 28},
    {"AEGP Item Suite", 7, 29}, {"AEGP Item Suite", 3, 30}, {"AEGP PF Interface Suite", 1, 55},
    {"PF Path Query Suite", 1, 56}, {"AEGP Memory Suite", 1, 25}, {"PF Path Data Suite", 1, 57},
    {"PF Param Utils Suite", 3, 58}, {"PF AE App Suite", 6, 59}, {"PF AE App Suite", 7, 60},
    {"PF AE App Suite", 1, 61}, {"PF AE Adv App Suite", 2, 62}, {"AEGP Light Suite", 1, 31},
    {"AEGP Light Suite", 2, 32}, {"AEGP Effect Suite", 1, 33}, {"AEGP Effect Suite", 2, 34},
    {"AEGP Effect Suite", 3, 35}, {"AEGP Effect Suite", 4, 36}, {"AEGP Layer Mask Suite", 5, 37},
    {"AEGP Mask Outline Suite", 2, 38}, {"AEGP Mask Outline Suite", 3, 39},
    {"AEGP Mask Outline Suite", 5, 40}, {"AEGP Command Suite", 1, 41}, {"AEGP Utility Suite", 7, 42},
    {"AEGP Render Suite", 1, 43}, {"AEGP Render Suite", 2, 44}, {"AEGP Render Suite", 3, 45},
    {"AEGP Render Suite", 5, 46}, {"AEGP Render Suite", 8, 47}, {"PF ANSI Suite", 1, 48},
    {"PF Handle Suite", 2, 49}, {"PF Fill Matte Suite", 2, 50}, {"PF World Transform Suite", 1, 51},
    {"AEGP QueryXform Suite", 4, 52}, {"AEGP Composite Suite", 4, 53}, {"PF World Suite", 1, 54},
    {"AEGP IO In Suite", 5, 63}, {"AEGP IO Out Suite", 7, 64}, {"AEGP Render Queue Suite", 1, 67},
    {"AEGP Render Queue Item Suite", 3, 68}, {"AEGP Output Module Suite", 4, 69},
    {"AEGP File Import Manager Suite", 3, 70}, {"PF Sampling8 Suite", 1, 71}, {"PF Sampling16 Suite", 1, 72},
    {"PF Iterate8 Suite", 1, 73}, {"PF iterate16 Suite", 1, 74}, {"PF iterateFloat Suite", 1, 75},
    {"AEGP Collection Suite", 2, 76}, {"AEGP Text Document Suite", 1, 77}, {"AEGP Sound Data Suite", 1, 78},
    {"AEGP Text Layer Suite", 1, 80}, {"AEGP Artisan Util Suite", 1, 81}, {"AEGP World Suite", 2, 82},
    {"AEGP World Suite", 3, 83}, {"AEGP Render Options Suite", 1, 84}, {"AEGP Tracker Suite", 1, 88},
    {"AEGP Tracker Utility Suite", 1, 89}, {"AE Plugin Helper Suite2", 2, 90}, {"AEGP Layer Suite", 11, 91},
    {"AEGP Layer Suite", 12, 92}, {"AEGP Layer Suite", 13, 93}, {"AEGP Layer Suite", 14, 94},
    {"PF AE Adv Item Suite", 1, 113}, {"AEGP Layer Suite", 5, 95}, {"AEGP Layer Mask Suite", 2, 96},
    {"AEGP Layer Mask Suite", 6, 97}, {"AEGP Layer Mask Suite", 7, 98}, {"AEGP Comp Suite", 4, 100},
    {"AEGP Collection Suite", 1, 101}, {"PF AE Adv App Suite", 1, 103}, {"AEGP Utility Suite", 3, 104},
    {"AEGP Render Options Suite", 2, 105}, {"AEGP Layer Render Options Suite", 1, 85},
    {"AEGP Layer Render Options Suite", 2, 86}, {"AEGP Render Asyc Manager Suite", 1, 87},
    {"AEGP Proj Suite", 8, 106}, {"AEGP Proj Suite", 9, 107}, {"AEGP Footage Suite", 11, 108},
    {"AEGP Render Queue Item Suite", 4, 109}, {"AEGP Utility Suite", 10, 110},
    {"AEGP Persistent Data Suite", 4, 66}, {"AEGP Persistent Data Suite", 3, 65},
    {"PF Color Settings Suite", 3, 111}, {"PF Color Settings Suite", 1, 112}, {"PF ColorParamSuite", 1, 115},
    {"PF SamplingFloat Suite", 1, 116}, {"AEGP Utility Suite", 11, 117}, {"AEGP Utility Suite", 13, 118},
    {"PF Effect Custom UI Suite", 1, 119}, {"PF Effect Custom UI Suite", 2, 120},
    {"PF Effect Custom UI Overlay Theme Suite", 1, 121}, {"DRAWBOT Draw Suite", 1, 122},
    {"DRAWBOT Supplier Suite", 1, 123}, {"DRAWBOT Surface Suite", 2, 124}, {"DRAWBOT Path Suite", 1, 125},
    {"SP Suites Suite", 2, 126}
};

// Every slot filled releases the whole table once in its order, whatever the host answers; one
// slot filled releases its own row's suite, slots 79 and 114 nothing, and no slot filled nothing.
TEST(SuiteHandler, EveryRowIsReleasedFromItsOwnSlotInReleaseOrder) {
    // by_slot starts with one empty string per slot; slots that no row names stay empty and expect
    // no release.
    std::vector<std::string> table, by_slot(AEGP_SuiteHandler::kSlotCount);
    for (const ReleaseRow& row : kReleaseTable) {
        // The parentheses build a std::string before row.name is added, since const char* plus
        // const char* would not compile.
        table.push_back(row.name + (" " + std::to_string(row.version)));
        // .at throws if a row's slot is not below kSlotCount, failing the test instead of writing
        // past the vector.
        by_slot.at(row.slot) = table.back();
    }
    // The table has 125 rows, so a dropped or added row fails here before any release is compared.
    ASSERT_EQ(table.size(), 125u);
    HostStandIn host;
    // The host fails a release, yet the full pass must still produce every row, so a host error
    // does not stop it.
    host.FailCall(Callback::kReleaseSuite, 1, PF_Err_INTERNAL_STRUCT_DAMAGED);
    std::vector<int> every_slot(AEGP_SuiteHandler::kSlotCount);
    // Slots 0 to kSlotCount - 1, so every slot is filled.
    std::iota(every_slot.begin(), every_slot.end(), 0);
    EXPECT_EQ(ReleasesWithSlots(host, every_slot), table);
    for (int slot : every_slot) {
        // A fresh host per slot keeps earlier calls out of the list being compared.
        HostStandIn one;
        // An empty entry gives an empty expectation; otherwise the single row text is expected.
        const std::vector<std::string> expected(by_slot[slot].empty() ? 0 : 1, by_slot[slot]);
        EXPECT_EQ(ReleasesWithSlots(one, {slot}), expected) << "slot " << slot;
    }
    HostStandIn none;
    EXPECT_TRUE(ReleasesWithSlots(none, {}).empty());
}

// A handler destroyed while an exception leaves its scope still releases every filled slot, and a
// release that throws neither ends the process nor replaces the exception on its way out.
TEST(SuiteHandler, ReleasesThatThrowDuringUnwindingKeepTheFirstException) {
    HostStandIn host;
    // The host is set to throw from release calls, so the destructor's releases raise while the
    // test's own exception is in flight.
    host.ThrowFromCall(Callback::kReleaseSuite, 0, 44);
    int caught = 0;
    try {
        AEGP_SuiteHandler handler(host.in_data().pica_basicP);
        // Slot 0 holds Keyframe Suite 4 and slot 3 holds Marker Suite 1. The table puts Marker
        // first, so the expected order follows the table, not the slot numbers.
        AEGP_SuiteHandlerTestAccess::Fill(handler, 0);
        AEGP_SuiteHandlerTestAccess::Fill(handler, 3);
        // Thrown with the handler alive, so its destructor runs during unwinding; an exception
        // escaping a destructor at that point would call std::terminate.
        throw 7;
    } catch (int code) {
        caught = code;
    }
    EXPECT_EQ(caught, 7);
    // Both filled slots are released even though release calls throw.
    EXPECT_EQ(SuiteCalls(host, Callback::kReleaseSuite),
              (std::vector<std::string>{"AEGP Marker Suite 1", "AEGP Keyframe Suite 4"}));
}

// Pre-set flags, so a report can be seen to or in the display-error bit rather than overwrite
// out_flags.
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
    // Runs after the HostStandIn base is built, so the basic-suite setting and the out_data
    // seeding are in place before any helper call.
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
    // Expected flags: kHostFlags alone with no message, and kHostFlags plus the display-error bit
    // otherwise.
    EXPECT_EQ(out.out_flags, kHostFlags | (message ? PF_OutFlag_DISPLAY_ERROR_MESSAGE : 0));
    EXPECT_STREQ(out.return_msg, message ? message : kEarlier);
    // ASSERT returns from the helper on a count mismatch, so back() below never runs on too few
    // prints. With no message, zero prints are expected whatever reports says.
    ASSERT_EQ(prints.size(), message ? reports : 0u);
    if (!message) return;
    // The text is passed as the sprintf format itself, and only the last print is compared.
    EXPECT_EQ(prints.back().format, message);
    EXPECT_EQ(prints.back().record, static_cast<const void*>(out.return_msg));
}

TEST(SuiteHelpers, AcquireSuite) {
    // pointer is a Held code, and report is the expected text, or nullptr for none.
    struct Case { const char* name; bool basic; standin::SuiteAnswer answer; const char* message;
                  PF_Err result; char pointer; const char* report; };
    // A host error with a filled pointer still succeeds. A null pointer with no host error fails
    // with the default text, since message is nullptr. Without a basic suite the pointer keeps the
    // sentinel.
    const Case cases[] = {
        {"host error, pointer filled", true, {true, 7}, kLoad, PF_Err_NONE, 'S', nullptr},
        {"no error, pointer null", true, {false, 0}, nullptr, 516, '0', kAcquireDefault},
        {"no basic suite", false, {}, nullptr, 516, '-', kAcquireDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HelperHost host(c.basic);
        // Set even when the basic suite is missing; the helper then never asks, so the answer goes
        // unused.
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
    // The first case fails the host release, but the helper returns 0 and reports nothing. The
    // other cases show a missing basic suite reported with the default text or with the caller's
    // own text.
    const Case cases[] = {
        {"host answer not examined", true, PF_Err_INTERNAL_STRUCT_DAMAGED, kRelease, 0, nullptr},
        {"no basic suite", false, PF_Err_NONE, nullptr, 516, kReleaseDefault},
        {"no basic suite, caller's text", false, PF_Err_NONE, kRelease, 516, kRelease},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HelperHost host(c.basic);
        // A zero answer keeps the host's default release; any other value is installed as a
        // failure.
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
    // fields holds one Held code per suite in acquire order. For example, "SS0-" means Draw and
    // Supplier were acquired, Surface was refused and left null, and Path was never asked for and
    // still holds the sentinel.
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
        // Every suite is served except the index in refused; with refused at -1 no index matches,
        // so all four are served.
        for (int i = 0; i < 4; ++i) host.SetSuiteAnswer(names[i], versions[i], {i != c.refused, 0});
        DRAWBOT_Suites suites{kSentinel, kSentinel, kSentinel, kSentinel};
        EXPECT_EQ(AEFX_AcquireDrawbotSuites(&host.in_data(), &host.out_data(),
                                            c.record ? &suites : nullptr),
                  c.result);
        // The requests must be the first `asked` entries of kDrawbot, so a refusal ends the
        // sequence.
        EXPECT_EQ(SuiteCalls(host, Callback::kAcquireSuite),
                  std::vector<std::string>(kDrawbot.begin(), kDrawbot.begin() + c.asked));
        const void* fields[] = {suites.drawbot_suiteP, suites.supplier_suiteP,
                                suites.surface_suiteP, suites.path_suiteP};
        // Streaming i names the field that failed.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Held(fields[i]), c.fields[i]) << i;
        ExpectReport(host, c.report);
    }
}

// Each suite is released, or reported, whatever became of the one before; the result is 0.
TEST(SuiteHelpers, ReleaseDrawbotSuites) {
    for (bool basic : {true, false}) {
        HelperHost host(basic);
        // The failed release must neither stop the later ones nor change the 0 result.
        host.FailCall(Callback::kReleaseSuite, 1, PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_EQ(AEFX_ReleaseDrawbotSuites(&host.in_data(), &host.out_data()), PF_Err_NONE);
        // With the basic suite all four go out in kDrawbot order; without it the host sees no
        // release.
        EXPECT_EQ(SuiteCalls(host, Callback::kReleaseSuite),
                  basic ? kDrawbot : std::vector<std::string>{});
        // reports = 4 counts one print per suite when the basic suite is missing; with the suite
        // present no message is expected, so the count must be zero.
        ExpectReport(host, basic ? nullptr : kReleaseDefault, 4);
    }
}

}  // namespace
