#pragma once

#include "platform/video/VideoSurface.h"

#include <QQmlEngine>

// The video engine's picture item as the QML type VideoSurface.
struct VideoSurfaceForeign {
    Q_GADGET
    QML_FOREIGN(VideoSurface)
    QML_NAMED_ELEMENT(VideoSurface)
};
