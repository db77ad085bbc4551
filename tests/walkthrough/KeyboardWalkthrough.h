#pragma once

#include <QObject>

// The walk driven by keys alone (merovantv-walkthrough --keyboard OUTDIR): no pointer event at all,
// Tab and Shift+Tab, arrows, Enter, Space, Escape and Backspace, each screen's picture showing where the
// keyboard focus is.
QObject* makeKeyboardWalkthrough();
