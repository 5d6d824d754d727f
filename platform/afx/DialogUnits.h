// Dialog units: a quarter of the font's average character width across, an eighth
// of its height down, so that a dialog keeps its look with any font.
#pragma once
#include "platform/Driver.h"

namespace tolvern::afx {

struct BaseUnits {
    int x = 0;  // the average width of the 52 letters A-Z a-z, rounded
    int y = 0;  // the font's height
};

BaseUnits BaseUnitsFrom(const platform::FontMeasure& measure);

// a * b / c rounded half away from zero, without overflow on the way.
int MulDiv(int a, int b, int c);

// x * base.x / 4 and y * base.y / 8 for both corners of the rectangle.
platform::PixelRect DialogUnitsToPixels(int x, int y, int cx, int cy, BaseUnits base);

}  // namespace tolvern::afx
