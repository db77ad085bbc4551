/*
 * Turns the signals of one stream into a single list of strings, so that their order can be
 * compared across signals; the log is the stream's child and is deleted with it.
 */
#include "NotificationLog.h"

#include "platform/video/VideoStream.h"

NotificationLog::NotificationLog(VideoStream* stream) : QObject(stream) {
    // Each connection keeps only the pointer, so name must outlive it, as a string literal does.
    const auto note = [this](const char* name) { return [this, name] { names << QLatin1String(name); }; };
    connect(stream, &VideoStream::playStarted, this, note("playStarted"));
    connect(stream, &VideoStream::bufferFull, this, note("bufferFull"));
    connect(stream, &VideoStream::bufferEmpty, this, note("bufferEmpty"));
    connect(stream, &VideoStream::videoSizeChanged, this, note("videoSizeChanged"));
    connect(stream, &VideoStream::streamFailed, this, note("streamFailed"));
    connect(stream, &VideoStream::seekStarted, this, note("seekStarted"));
    connect(stream, &VideoStream::seekDone, this,
            [this](double t) { names << QStringLiteral("seekDone %1").arg(t); });
    connect(stream, &VideoStream::errorReport, this, note("errorReport"));
}
