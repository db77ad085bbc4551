#include "platform/video/YuvColorMatrix.h"

QMatrix4x4 YuvColorMatrix::make(bool bt709, bool fullRange) {
    const double kr = bt709 ? 0.2126 : 0.299;
    const double kb = bt709 ? 0.0722 : 0.114;
    const double kg = 1.0 - kr - kb;
    // Levels: Y' = (Y - yOffset) * yScale, chroma' = (C - 0.5) * cScale.
    const double yOffset = fullRange ? 0.0 : 16.0 / 255.0;
    const double yScale = fullRange ? 1.0 : 255.0 / 219.0;
    const double cScale = fullRange ? 1.0 : 255.0 / 224.0;
    const double rv = 2.0 * (1.0 - kr) * cScale;
    const double bu = 2.0 * (1.0 - kb) * cScale;
    const double gu = -2.0 * kb * (1.0 - kb) / kg * cScale;
    const double gv = -2.0 * kr * (1.0 - kr) / kg * cScale;
    const double y0 = -yOffset * yScale;
    // Each row: Y, U, V, constant (the chroma centre 0.5 folded into the constant).
    return QMatrix4x4(float(yScale), 0.0f, float(rv), float(y0 - 0.5 * rv),             //
                      float(yScale), float(gu), float(gv), float(y0 - 0.5 * (gu + gv)), //
                      float(yScale), float(bu), 0.0f, float(y0 - 0.5 * bu),             //
                      0.0f, 0.0f, 0.0f, 1.0f);
}
