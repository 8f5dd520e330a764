#include "Util/AEGP_SuiteHandler.h"

namespace {

struct SuiteRow {
    const char* name;
    A_long version;
    int slot;
};

// Every suite version the handler can hold, in the order the release pass walks them: neither
// slot order nor version order. Names go to the host letter for letter ("Asyc", the small i of
// "PF iterate16 Suite"). Slots 79 and 114 belong to no row and are never released.
const SuiteRow kReleaseOrder[] = {
    {"AEGP Marker Suite", 1, 3},
    {"AEGP Marker Suite", 2, 4},
    {"AEGP Layer Suite", 8, 12},
    {"AEGP Layer Suite", 10, 13},
    {"AEGP Stream Suite", 9, 2},
    {"AEGP Stream Suite", 8, 1},
    {"AEGP Stream Suite", 7, 14},
    {"AEGP Stream Suite", 4, 99},
    {"AEGP Dynamic Stream Suite", 2, 15},
    {"AEGP Dynamic Stream Suite", 3, 16},
    {"AEGP Dynamic Stream Suite", 5, 17},
    {"AEGP Keyframe Suite", 4, 0},
    {"AEGP Keyframe Suite", 3, 18},
    {"AEGP Keyframe Suite", 1, 102},
    {"AEGP Comp Suite", 9, 5},
    {"AEGP Comp Suite", 11, 6},
    {"AEGP Comp Suite", 14, 7},
    {"AEGP Comp Suite", 15, 8},
    {"AEGP Comp Suite", 18, 9},
    {"AEGP Comp Suite", 19, 10},
    {"AEGP Comp Suite", 21, 11},
    {"AEGP Canvas Suite", 10, 19},
    {"AEGP Canvas Suite", 11, 20},
    {"AEGP Canvas Suite", 13, 21},
    {"AEGP Canvas Suite", 14, 22},
    {"AEGP Camera Suite", 2, 23},
    {"AEGP Register Suite", 6, 24},
    {"AEGP Item Suite", 13, 26},
    {"AEGP Item Suite", 11, 27},
    {"AEGP Item Suite", 10, 28},
    {"AEGP Item Suite", 7, 29},
    {"AEGP Item Suite", 3, 30},
    {"AEGP PF Interface Suite", 1, 55},
    {"PF Path Query Suite", 1, 56},
    {"AEGP Memory Suite", 1, 25},
    {"PF Path Data Suite", 1, 57},
    {"PF Param Utils Suite", 3, 58},
    {"PF AE App Suite", 6, 59},
    {"PF AE App Suite", 7, 60},
    {"PF AE App Suite", 1, 61},
    {"PF AE Adv App Suite", 2, 62},
    {"AEGP Light Suite", 1, 31},
    {"AEGP Light Suite", 2, 32},
    {"AEGP Effect Suite", 1, 33},
    {"AEGP Effect Suite", 2, 34},
    {"AEGP Effect Suite", 3, 35},
    {"AEGP Effect Suite", 4, 36},
    {"AEGP Layer Mask Suite", 5, 37},
    {"AEGP Mask Outline Suite", 2, 38},
    {"AEGP Mask Outline Suite", 3, 39},
    {"AEGP Mask Outline Suite", 5, 40},
    {"AEGP Command Suite", 1, 41},
    {"AEGP Utility Suite", 7, 42},
    {"AEGP Render Suite", 1, 43},
    {"AEGP Render Suite", 2, 44},
    {"AEGP Render Suite", 3, 45},
    {"AEGP Render Suite", 5, 46},
    {"AEGP Render Suite", 8, 47},
    {"PF ANSI Suite", 1, 48},
    {"PF Handle Suite", 2, 49},
    {"PF Fill Matte Suite", 2, 50},
    {"PF World Transform Suite", 1, 51},
    {"AEGP QueryXform Suite", 4, 52},
    {"AEGP Composite Suite", 4, 53},
    {"PF World Suite", 1, 54},
    {"AEGP IO In Suite", 5, 63},
    {"AEGP IO Out Suite", 7, 64},
    {"AEGP Render Queue Suite", 1, 67},
    {"AEGP Render Queue Item Suite", 3, 68},
    {"AEGP Output Module Suite", 4, 69},
    {"AEGP File Import Manager Suite", 3, 70},
    {"PF Sampling8 Suite", 1, 71},
    {"PF Sampling16 Suite", 1, 72},
    {"PF Iterate8 Suite", 1, 73},
    {"PF iterate16 Suite", 1, 74},
    {"PF iterateFloat Suite", 1, 75},
    {"AEGP Collection Suite", 2, 76},
    {"AEGP Text Document Suite", 1, 77},
    {"AEGP Sound Data Suite", 1, 78},
    {"AEGP Text Layer Suite", 1, 80},
    {"AEGP Artisan Util Suite", 1, 81},
    {"AEGP World Suite", 2, 82},
    {"AEGP World Suite", 3, 83},
    {"AEGP Render Options Suite", 1, 84},
    {"AEGP Tracker Suite", 1, 88},
    {"AEGP Tracker Utility Suite", 1, 89},
    {"AE Plugin Helper Suite2", 2, 90},
    {"AEGP Layer Suite", 11, 91},
    {"AEGP Layer Suite", 12, 92},
    {"AEGP Layer Suite", 13, 93},
    {"AEGP Layer Suite", 14, 94},
    {"PF AE Adv Item Suite", 1, 113},
    {"AEGP Layer Suite", 5, 95},
    {"AEGP Layer Mask Suite", 2, 96},
    {"AEGP Layer Mask Suite", 6, 97},
    {"AEGP Layer Mask Suite", 7, 98},
    {"AEGP Comp Suite", 4, 100},
    {"AEGP Collection Suite", 1, 101},
    {"PF AE Adv App Suite", 1, 103},
    {"AEGP Utility Suite", 3, 104},
    {"AEGP Render Options Suite", 2, 105},
    {"AEGP Layer Render Options Suite", 1, 85},
    {"AEGP Layer Render Options Suite", 2, 86},
    {"AEGP Render Asyc Manager Suite", 1, 87},
    {"AEGP Proj Suite", 8, 106},
    {"AEGP Proj Suite", 9, 107},
    {"AEGP Footage Suite", 11, 108},
    {"AEGP Render Queue Item Suite", 4, 109},
    {"AEGP Utility Suite", 10, 110},
    {"AEGP Persistent Data Suite", 4, 66},
    {"AEGP Persistent Data Suite", 3, 65},
    {"PF Color Settings Suite", 3, 111},
    {"PF Color Settings Suite", 1, 112},
    {"PF ColorParamSuite", 1, 115},
    {"PF SamplingFloat Suite", 1, 116},
    {"AEGP Utility Suite", 11, 117},
    {"AEGP Utility Suite", 13, 118},
    {"PF Effect Custom UI Suite", 1, 119},
    {"PF Effect Custom UI Suite", 2, 120},
    {"PF Effect Custom UI Overlay Theme Suite", 1, 121},
    {"DRAWBOT Draw Suite", 1, 122},
    {"DRAWBOT Supplier Suite", 1, 123},
    {"DRAWBOT Surface Suite", 2, 124},
    {"DRAWBOT Path Suite", 1, 125},
    {"SP Suites Suite", 2, 126},
};

static_assert(sizeof(kReleaseOrder) / sizeof(kReleaseOrder[0]) == 125,
              "one row per slot except 79 and 114");

}  // namespace

AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* basic_suite)
    : basic_suite_(basic_suite) {
    for (const void*& slot : slots_) {
        slot = nullptr;
    }
    if (basic_suite_ == nullptr) {
        MissingSuiteError();
    }
}

AEGP_SuiteHandler::~AEGP_SuiteHandler() { ReleaseAllSuites(); }

// Nothing fills a slot in the effect itself, so the pass normally finds nothing to release. The
// host's answers are not examined and the slots are left as they are. The pass runs in the
// destructor, also while an exception leaves the command: a release that throws is passed over,
// so that it neither ends the process nor replaces the error on its way out.
void AEGP_SuiteHandler::ReleaseAllSuites() {
    for (const SuiteRow& row : kReleaseOrder) {
        if (slots_[row.slot] != nullptr) {
            try {
                ReleaseSuite(row.name, row.version);
            } catch (...) {
            }
        }
    }
}

void AEGP_SuiteHandler::ReleaseSuite(const char* name, A_long version) {
    basic_suite_->ReleaseSuite(name, version);
}
