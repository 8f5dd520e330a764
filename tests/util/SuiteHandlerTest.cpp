#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Util/AEGP_SuiteHandler.h"
#include "host/HostStandIn.h"

using standin::Callback;
using standin::HostStandIn;

struct AEGP_SuiteHandlerTestAccess {
    // Any non-null pointer marks the slot as filled; the handler's own address is used.
    static void Fill(AEGP_SuiteHandler& handler, int slot) { handler.slots_[slot] = &handler; }
};

namespace {

using Release = std::pair<std::string, A_long>;

std::vector<Release> Releases(const HostStandIn& host) {
    std::vector<Release> releases;
    for (const auto& call : host.CallsOf(Callback::kReleaseSuite)) {
        releases.emplace_back(call.suite_name, call.suite_version);
    }
    return releases;
}

// Releases made by one handler's life with the given slots filled.
std::vector<Release> ReleasesWithSlots(const std::vector<int>& slots) {
    // The handler lives in an inner scope, so its destructor has run before the host's calls are
    // counted.
    HostStandIn host;
    {
        AEGP_SuiteHandler handler(host.in_data().pica_basicP);
        for (int slot : slots) AEGP_SuiteHandlerTestAccess::Fill(handler, slot);
    }
    // Every call the host saw was a release, so neither the constructor nor the destructor made
    // any other call.
    EXPECT_EQ(host.calls().size(), host.CallsOf(Callback::kReleaseSuite).size());
    return Releases(host);
}

std::vector<int> AllSlots() {
    std::vector<int> slots;
    for (int slot = 0; slot < AEGP_SuiteHandler::kSlotCount; ++slot) slots.push_back(slot);
    return slots;
}

// The constructor throws a plain int, so the test catches int and compares it with
// PF_Err_BAD_CALLBACK_PARAM.
TEST(SuiteHandler, NullBasicSuiteThrows516AndCallsNothing) {
    HostStandIn host;
    int thrown = 0;
    try {
        AEGP_SuiteHandler handler(nullptr);
    } catch (int code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_TRUE(host.calls().empty());
}

TEST(SuiteHandler, FilledSlotsAreReleasedInReleaseOrder) {
    struct Case {
        const char* name;
        std::vector<int> slots;
        std::vector<Release> releases;
    };
    // Each case fills slots in a deliberately scrambled order, and the expected releases follow
    // the handler's own order: slot 3 before slot 0, slot 126 last, and slots 79 and 114 not at
    // all.
    const Case cases[] = {
        {"nothing filled, nothing released", {}, {}},
        {"slot 3 goes before slot 0", {0, 3}, {{"AEGP Marker Suite", 1}, {"AEGP Keyframe Suite", 4}}},
        {"slot 126 goes last", {126, 0}, {{"AEGP Keyframe Suite", 4}, {"SP Suites Suite", 2}}},
        {"slot 99 after slot 14", {99, 14}, {{"AEGP Stream Suite", 7}, {"AEGP Stream Suite", 4}}},
        {"slots 79 and 114 are never released", {79, 114}, {}},
        {"slot 113 sits between slots 94 and 95",
         {95, 113, 94},
         {{"AEGP Layer Suite", 14}, {"PF AE Adv Item Suite", 1}, {"AEGP Layer Suite", 5}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReleasesWithSlots(c.slots), c.releases) << c.name;
    }
}

TEST(SuiteHandler, EverySlotFilledReleasesTheWholeTableOnce) {
    const std::vector<Release> releases = ReleasesWithSlots(AllSlots());
    // With every slot filled, exactly 125 releases come out, so some filled slots, among them 79
    // and 114, are skipped.
    ASSERT_EQ(releases.size(), 125u);

    std::set<Release> pairs(releases.begin(), releases.end());
    std::set<std::string> names;
    for (const Release& r : releases) names.insert(r.first);
    // Each name and version pair is released once, but there are only 68 names, so several suites
    // are held in more than one version.
    EXPECT_EQ(pairs.size(), 125u);
    EXPECT_EQ(names.size(), 68u);

    EXPECT_EQ(releases.front(), Release("AEGP Marker Suite", 1));
    EXPECT_EQ(releases.back(), Release("SP Suites Suite", 2));
    // Positions 120 to 123, just before the last release, are the four DRAWBOT suites in this
    // order.
    const std::vector<Release> drawbot(releases.begin() + 120, releases.begin() + 124);
    EXPECT_EQ(drawbot, (std::vector<Release>{{"DRAWBOT Draw Suite", 1},
                                             {"DRAWBOT Supplier Suite", 1},
                                             {"DRAWBOT Surface Suite", 2},
                                             {"DRAWBOT Path Suite", 1}}));

    // These names must match the released strings character for character, including their case,
    // spacing and spelling.
    for (const Release& spelled : {Release("AEGP Render Asyc Manager Suite", 1),
                                   Release("PF iterate16 Suite", 1),
                                   Release("PF iterateFloat Suite", 1),
                                   Release("PF Iterate8 Suite", 1),
                                   Release("PF ColorParamSuite", 1),
                                   Release("AE Plugin Helper Suite2", 2),
                                   Release("PF World Suite", 1),
                                   Release("PF Param Utils Suite", 3)}) {
        EXPECT_EQ(pairs.count(spelled), 1u) << spelled.first << " " << spelled.second;
    }
    // The handler holds neither suite in the version the smart render acquires.
    EXPECT_EQ(pairs.count({"PF World Suite", 2}), 0u);
    EXPECT_EQ(pairs.count({"PF Param Utils Suite", 2}), 0u);

    std::vector<A_long> layer_versions;
    for (const Release& r : releases) {
        if (r.first == "AEGP Layer Suite") layer_versions.push_back(r.second);
    }
    // The Layer Suite versions come out in release order, ascending from 8 to 14, with version 5
    // last.
    EXPECT_EQ(layer_versions, (std::vector<A_long>{8, 10, 11, 12, 13, 14, 5}));
}

TEST(SuiteHandler, HostReleaseErrorsDoNotStopThePass) {
    HostStandIn host;
    // One release call is made to fail with PF_Err_INTERNAL_STRUCT_DAMAGED.
    host.FailCall(Callback::kReleaseSuite, 1, PF_Err_INTERNAL_STRUCT_DAMAGED);
    {
        AEGP_SuiteHandler handler(host.in_data().pica_basicP);
        for (int slot : {0, 3, 126}) AEGP_SuiteHandlerTestAccess::Fill(handler, slot);
    }
    // All three filled slots are still released, so a failed release does not stop the rest.
    EXPECT_EQ(host.CountOf(Callback::kReleaseSuite), 3);
}

}  // namespace
