// The renderer's process-wide values. The smart render writes the settings before every render,
// the smart pre-render writes the input offset, and the render driver sets the rest.
#pragma once

// Renderer settings, written by the smart render.
extern int g_Type;             // "Type" popup value, 1 to 12
extern float g_BlendOriginal;  // "Source Blend" / 100
extern float g_BlendEffect;    // "Effect Blend" / 100, 0 to 5
extern float g_Boost;          // "Boost Highlights" / 100
extern float g_Power;          // 5 / ("Star Size" + 0.1)
extern float g_Cutoff;         // "Cutoff" / 100
extern float g_Angle;          // degrees
extern float g_fFrequency;
extern float g_fSaturation;    // "Color Shift" / 200 + 1
extern float g_RMul, g_GMul, g_BMul;  // "Color Filter" / 255
extern int g_Alpha;            // 2 - "Alpha" popup value; 0 keeps the source alpha
extern float g_Aspect;         // pixel aspect ratio of the frame

// Left and top of the input within the output, recorded by the most recent smart pre-render.
extern int g_XOffset, g_YOffset;

// Set by the render driver.
extern float power;             // ray falloff rate, g_Power at the start of the render
extern int g_TotalWidth;        // transform width W
extern float g_DistMultiplier;  // 400 / min(w, h)

// The settings of the parameters' defaults and no input offset, as the effect has them when loaded.
void RestoreDefaultRenderSettings();
