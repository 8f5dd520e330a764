// The effect's parameters as the command line offers them: host indices, names, ranges and
// defaults in each parameter's own units, matching what the effect registers.
#pragma once

#include <array>

#include "platform/host/PF_Effect.h"

enum : PF_ParamIndex { kTypeParam = 1, kColorFilterParam = 10, kAlphaParam = 11 };

struct SliderSpec {
    const char* flag;
    const char* name;
    PF_ParamIndex index;
    double min, max, dephault;
    const char* unit;
};

inline constexpr std::array<SliderSpec, 8> kSliders = {{
    {"--source-blend", "Source Blend", 2, 0, 100, 100, "percent"},
    {"--effect-blend", "Effect Blend", 3, 0, 500, 100, "percent"},
    {"--boost", "Boost Highlights", 4, 0, 100, 10, "percent"},
    {"--star-size", "Star Size", 5, 0, 100, 50, "percent"},
    {"--cutoff", "Cutoff", 6, 0, 100, 70, "percent"},
    {"--angle", "Angle", 7, 0, 180, 23, "degrees"},
    {"--frequency", "Frequency", 8, 1, 10, 1.5, ""},
    {"--color-shift", "Color Shift", 9, -100, 100, 12, "percent"},
}};

// "Type" choices, numbered from 1; the number is the star the effect draws.
inline constexpr std::array<const char*, 12> kStarTypes = {
    "Streak",         "4-pointed star",  "6-pointed star",  "8-pointed star",
    "10-pointed star", "12-pointed star", "14-pointed star", "16-pointed star",
    "Hollywood star", "Hyper star",      "North star",      "Vector star"};
inline constexpr int kDefaultStarType = 2;

// "Alpha" choices as the effect spells them.
inline constexpr std::array<const char*, 2> kAlphaModes = {"Opaqe", "Original"};
inline constexpr int kDefaultAlphaMode = 1;

inline constexpr PF_Pixel kDefaultColorFilter = {255, 255, 255, 255};

// Values for one render, in the parameters' own units.
struct EffectValues {
    int type = kDefaultStarType;
    std::array<double, kSliders.size()> sliders = {100, 100, 10, 50, 70, 23, 1.5, 12};
    PF_Pixel color_filter = kDefaultColorFilter;
    int alpha = kDefaultAlphaMode;
};
