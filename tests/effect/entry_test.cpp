/*
 * Sends the effect's commands through the module's entry point via the HostStandIn and EffectHost
 * from the shared header. Covered are selectors without a handler, About, global and frame setup,
 * the dynamic flags query, string rows chosen by position, and commands missing a record they
 * need. The last test wraps the host's basic suite: every acquire still reaches the host, but the
 * Param Utils suite handed back is one whose update throws. This shows how each exception becomes
 * an error code once suites are released and parameters checked in.
 */
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>

#include "effect/ZuravoVadev_Strings.h"
#include "tests/effect/EffectHost.h"

namespace effect_test {
namespace {

TEST(EffectEntryPoint, SelectorsWithoutAHandlerChangeNothing) {
    HostStandIn host(Entry(), SmallLayer());
    for (PF_Cmd cmd : {2, 3, 5, 6, 7, 8, 9, 11, 12, 17, 19, 22, 25, 1 << 30, -1, INT_MIN}) {
        // The byte pattern makes any write to out_data, even of zero, show in the comparison.
        std::memset(&host.out_data(), 0x5A, sizeof(PF_OutData));
        const PF_OutData before = host.out_data();
        EXPECT_EQ(host.Send(cmd), PF_Err_NONE) << cmd;
        EXPECT_EQ(std::memcmp(&before, &host.out_data(), sizeof before), 0) << cmd;
    }
    EXPECT_TRUE(host.calls().empty());
}

TEST(EffectEntryPoint, AboutAsTheFirstCommandGivesNameVersionAndDescription) {
    HostStandIn host(Entry(), SmallLayer());
    host.out_data().out_flags = 0x41;
    ASSERT_EQ(host.About(), PF_Err_NONE);
    const std::string description = GetStringPtr(StrID_Description);
    const std::string first_line = "Plug-in for simulating optical star filters.\n";
    EXPECT_EQ(description.compare(0, first_line.size(), first_line), 0);
    // After its first line, the description has no further carriage return, newline or %. That
    // matters because the About text passes through the host's sprintf, checked below.
    EXPECT_EQ(description.find_first_of("\r\n%", first_line.size()), std::string::npos);
    const std::string about = "Orvand Star Filter 2.0\r\r" + description;
    // The whole About text stays within 255 characters, leaving room for the terminator in
    // return_msg.
    EXPECT_LE(about.size(), 255u);
    EXPECT_EQ(std::string(host.out_data().return_msg), about);
    EXPECT_EQ(host.CallsOf(Callback::kSprintf).at(0).text, about);
    EXPECT_EQ(host.out_data().out_flags, 0x41);
}

TEST(EffectEntryPoint, GlobalSetupReportsVersionAndFlags) {
    HostStandIn host(Entry(), SmallLayer());
    host.out_data().out_flags = 0x41;
    host.out_data().out_flags2 = 0x1 | 0x2;
    ASSERT_EQ(host.GlobalSetup(), PF_Err_NONE);
    EXPECT_EQ(host.out_data().my_version, 0x00100601u);
    EXPECT_EQ(host.out_data().out_flags, 0x41 | 0x02000200);
    EXPECT_EQ(host.out_data().out_flags2, 0x1408);
}

TEST(EffectEntryPoint, FrameSetupSizesTheOutputAsTheInputLayer) {
    LayerSettings layer = SmallLayer();
    // A 40 x 30 input on the 32 x 24 layer, so the output size shows which of the two was used.
    layer.input_width = 40, layer.input_height = 30;
    HostStandIn host(Entry(), layer);
    // A nonzero origin, so its reset to 0, 0 is visible.
    host.out_data().origin = {7, 9};
    ASSERT_EQ(host.FrameSetup(), PF_Err_NONE);
    EXPECT_EQ(host.out_data().width, 40);
    EXPECT_EQ(host.out_data().height, 30);
    EXPECT_EQ(host.out_data().origin.h, 0);
    EXPECT_EQ(host.out_data().origin.v, 0);
}

TEST(EffectEntryPoint, DynamicFlagsQueryChecksTypeOutAndInAndKeepsTheFirstError) {
    struct Row { const char* name; PF_Err checkout, checkin, result; };
    for (const Row& row : {Row{"both succeed", 0, 0, 0}, Row{"checkout fails", 7, 0, 7},
                           Row{"check-in fails", 0, 9, 9}, Row{"both fail", 7, 9, 7}}) {
        EffectHost effect;
        HostStandIn& host = effect.host;
        if (row.checkout) host.FailCall(Callback::kCheckoutParam, 1, row.checkout);
        if (row.checkin) host.FailCall(Callback::kCheckinParam, 1, row.checkin);
        EXPECT_EQ(host.QueryDynamicFlags(), row.result) << row.name;
        ASSERT_EQ(host.CallNames(), (std::vector<std::string>{"checkout_param", "checkin_param"}));
        EXPECT_EQ(host.calls()[0].index, STAR_TYPE);
        EXPECT_EQ(host.calls()[1].record, host.calls()[0].record) << row.name;
    }
}

TEST(EffectEntryPoint, StringRowsAreChosenByPosition) {
    EXPECT_STREQ(GetStringPtr(0), "");
    EXPECT_STREQ(GetStringPtr(StrID_Name), "Orvand Star Filter");
    EXPECT_STREQ(GetStringPtr(8), "Error loading suite.");
    // Row 8 holds the string with id 10, which is why the lookups here go by position.
    EXPECT_EQ(g_strs[8].index, 10u);
    EXPECT_STREQ(GetStringPtr(9), "Error releasing suite.");
    EXPECT_STREQ(GetStringPtr(11), "");
}

TEST(EffectEntryPoint, MissingRecordsGiveBadCallbackParam) {
    HostStandIn host(Entry(), SmallLayer());
    PF_InData* in = &host.in_data();
    PF_OutData* out = &host.out_data();
    PF_PreRenderExtra empty_pre_render{};
    // Each row leaves out a record its command needs, and every row expects
    // PF_Err_BAD_CALLBACK_PARAM. The two pre-render rows differ only in a null extra versus a
    // zeroed one.
    struct Row { PF_Cmd cmd; PF_InData* in; PF_OutData* out; void* extra; };
    for (const Row& row : {Row{PF_Cmd_ABOUT, nullptr, out, nullptr},
                           Row{PF_Cmd_GLOBAL_SETUP, in, nullptr, nullptr},
                           Row{PF_Cmd_PARAMS_SETUP, in, nullptr, nullptr},
                           Row{PF_Cmd_FRAME_SETUP, in, out, nullptr},
                           Row{PF_Cmd_QUERY_DYNAMIC_FLAGS, nullptr, out, nullptr},
                           Row{PF_Cmd_SMART_PRE_RENDER, in, out, nullptr},
                           Row{PF_Cmd_SMART_PRE_RENDER, in, out, &empty_pre_render},
                           Row{PF_Cmd_SMART_RENDER, in, out, nullptr},
                           Row{PF_Cmd_SMART_RENDER, in, nullptr, nullptr}}) {
        EXPECT_EQ(Entry()(row.cmd, row.in, row.out, nullptr, nullptr, row.extra),
                  PF_Err_BAD_CALLBACK_PARAM) << row.cmd;
    }
}

// A Param Utils suite whose update throws, to see what the entry point makes of each exception.
enum class Throw { kBadAlloc, kRuntimeError, kInt };
// Chooses what ThrowingUpdate throws. It is set before each render.
Throw g_throw;
// The host's own basic suite, kept so the wrapper below can forward to it.
const SPBasicSuite* g_host_basic;

PF_Err ThrowingUpdate(PF_ProgPtr, PF_ParamIndex, const PF_ParamDef*) {
    switch (g_throw) {
        case Throw::kBadAlloc: throw std::bad_alloc();
        case Throw::kRuntimeError: throw std::runtime_error("host fault");
        case Throw::kInt: throw 33;
    }
    // Reached only for a value outside the three enumerators.
    return PF_Err_NONE;
}
const PF_ParamUtilsSuite2 kThrowingParamUtils{&ThrowingUpdate};

SPErr AcquireThrowingParamUtils(const char* name, A_long version, const void** suite) {
    // Forwarded first, so the host logs and counts the acquire and its error code is returned
    // unchanged.
    const SPErr err = g_host_basic->AcquireSuite(name, version, suite);
    // Only the Param Utils suite is swapped for the throwing one. Every other suite is the host's
    // own.
    if (std::string(name) == "PF Param Utils Suite") *suite = &kThrowingParamUtils;
    return err;
}

TEST(EffectEntryPoint, ExceptionsBecomeCodesAfterTheSuitesAreReleasedAndParamsCheckedIn) {
    struct Row { Throw thrown; PF_Err result; };
    for (const Row& row : {Row{Throw::kBadAlloc, PF_Err_OUT_OF_MEMORY},
                           Row{Throw::kRuntimeError, PF_Err_INTERNAL_STRUCT_DAMAGED},
                           Row{Throw::kInt, 33}}) {
        EffectHost effect;
        HostStandIn& host = effect.host;
        g_throw = row.thrown;
        g_host_basic = host.in_data().pica_basicP;
        // Release goes straight to the host, so both releases are counted.
        SPBasicSuite basic{&AcquireThrowingParamUtils, g_host_basic->ReleaseSuite};
        host.in_data().pica_basicP = &basic;
        EXPECT_EQ(host.SmartRender(), row.result);
        // Two releases and 11 check-ins, whatever was thrown, and the output still holds the
        // marker.
        EXPECT_EQ(host.CountOf(Callback::kReleaseSuite), 2);
        EXPECT_EQ(host.CountOf(Callback::kCheckinParam), 11);
        EXPECT_TRUE(Pixels(host.output()) == MarkerFrame(host.output()));
    }
}

}  // namespace
}  // namespace effect_test
