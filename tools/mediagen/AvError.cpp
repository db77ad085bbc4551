/*
 * Builds one line from a step and an FFmpeg error code, e.g. "drawtext: Invalid argument".
 */
#include "AvError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace mediagen {

QString avErrorText(const char* step, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(step), QString::fromUtf8(text));
}

} // namespace mediagen
