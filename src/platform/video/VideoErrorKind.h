#pragma once

#include <QMetaType>

// The kinds of error the engine reports asynchronously from a connection or a stream.
enum class VideoErrorKind { AsyncError, IoError, SecurityError };
Q_DECLARE_METATYPE(VideoErrorKind)
