#pragma once

#include <QMatrix4x4>

// The matrix that turns (Y, U, V, 1), each sampled in 0..1, into RGB: BT.601 or BT.709 colours, studio
// (16..235) or full levels.
class YuvColorMatrix {
public:
    static QMatrix4x4 make(bool bt709, bool fullRange);
};
