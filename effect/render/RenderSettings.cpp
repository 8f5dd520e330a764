#include "effect/render/RenderSettings.h"

// Until the first smart render writes them, the settings hold the parameters' defaults.
int g_Type = 2;
float g_BlendOriginal = 1.0f;
float g_BlendEffect = 1.0f;
float g_Boost = 0.1f;
float g_Power = static_cast<float>(5.0 / (50.0 + static_cast<double>(0.1f)));
float g_Cutoff = 0.7f;
float g_Angle = 23.0f;
float g_fFrequency = 1.5f;
float g_fSaturation = 1.06f;
float g_RMul = 1.0f, g_GMul = 1.0f, g_BMul = 1.0f;
int g_Alpha = 1;
float g_Aspect = 1.0f;

int g_XOffset = 0, g_YOffset = 0;

// The driver replaces these before any stage reads them.
float power = -1.0f;
int g_TotalWidth = 0;
float g_DistMultiplier = 0.4f;
