#pragma once

#include "platform/video/VideoStream.h"

#include <QQmlEngine>

// The engine's stream as a QML value type of properties (VideoSurface.stream), made only by the players.
struct VideoStreamForeign {
    Q_GADGET
    QML_FOREIGN(VideoStream)
    QML_ANONYMOUS
};
