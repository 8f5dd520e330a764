// Rectangle helpers. Right and bottom lie one past the last column and row for emptiness; the
// border test counts them as border.
#pragma once

#include "platform/host/PF_Effect.h"

bool IsEmptyRect(const PF_LRect* rect);
void UnionLRect(const PF_LRect* source, PF_LRect* destination);
bool IsEdgePixel(PF_LRect* rect, int x, int y);
