#include "platform/afx/DialogUnits.h"

#include <cstdint>

namespace tolvern::afx {

BaseUnits BaseUnitsFrom(const platform::FontMeasure& measure)
{
    // The average of 52 letters rounded to the nearest pixel: half of the width of
    // two letters, plus one, halved.
    return BaseUnits{(measure.alphabetWidth / 26 + 1) / 2, measure.height};
}

int MulDiv(int a, int b, int c)
{
    if (c == 0) return -1;
    std::int64_t product = static_cast<std::int64_t>(a) * b;
    bool negative = (product < 0) != (c < 0);
    std::int64_t magnitude = product < 0 ? -product : product;
    std::int64_t divisor = c < 0 ? -static_cast<std::int64_t>(c) : c;
    std::int64_t quotient = (magnitude + divisor / 2) / divisor;
    return static_cast<int>(negative ? -quotient : quotient);
}

platform::PixelRect DialogUnitsToPixels(int x, int y, int cx, int cy, BaseUnits base)
{
    // Both corners are mapped, so that neighbours that touch in dialog units touch
    // in pixels too.
    int left = MulDiv(x, base.x, 4);
    int top = MulDiv(y, base.y, 8);
    int right = MulDiv(x + cx, base.x, 4);
    int bottom = MulDiv(y + cy, base.y, 8);
    return platform::PixelRect{left, top, right - left, bottom - top};
}

}  // namespace tolvern::afx
