// The spectral colour laid along a star's rays.
//
// At a whole-pixel offset (a, b) from a ray's first point, each channel is a raised cosine of the
// distance that fades to a small constant, times a second raised cosine running "Frequency" times
// as fast. Red, green and blue run at rates set apart by the colour shift, so the channels fade
// out at different distances. The formula reads `power`, `g_DistMultiplier`, `g_Aspect`,
// `g_fSaturation` and `g_fFrequency` at every call.
#pragma once

// Channel `channel` (0 red, 1 green, any other value blue) of the ray colour at offset (a, b).
float RayColorComponent(int a, int b, int channel);

// Red, green and blue of the ray colour at offset (a, b) into color[0], color[1], color[2].
void GetColor(float* color, int a, int b);
