#include "effect/render/RenderSettings.h"

int g_Type;
float g_BlendOriginal;
float g_BlendEffect;
float g_Boost;
float g_Power;
float g_Cutoff;
float g_Angle;
float g_fFrequency;
float g_fSaturation;
float g_RMul, g_GMul, g_BMul;
int g_Alpha;
float g_Aspect;

int g_XOffset, g_YOffset;

// The driver replaces these before any stage reads them.
float power = -1.0f;
int g_TotalWidth = 0;
float g_DistMultiplier = 0.4f;

void RestoreDefaultRenderSettings() {
    g_Type = 2;
    g_BlendOriginal = 1.0f;
    g_BlendEffect = 1.0f;
    g_Boost = 0.1f;
    g_Power = static_cast<float>(5.0 / (50.0 + static_cast<double>(0.1f)));
    g_Cutoff = 0.7f;
    g_Angle = 23.0f;
    g_fFrequency = 1.5f;
    g_fSaturation = 1.06f;
    g_RMul = g_GMul = g_BMul = 1.0f;
    g_Alpha = 1;
    g_Aspect = 1.0f;
    g_XOffset = g_YOffset = 0;
}

namespace {
// Until the first smart render writes them, the settings hold the parameters' defaults.
[[maybe_unused]] const bool kDefaultsAtLoad = (RestoreDefaultRenderSettings(), true);
}  // namespace
