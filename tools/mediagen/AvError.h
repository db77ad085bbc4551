#pragma once

#include <QString>

namespace mediagen {

// FFmpeg's text for an error code, prefixed by what was being done.
QString avErrorText(const char* step, int code);

} // namespace mediagen
