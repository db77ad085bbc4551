#pragma once

#include "platform/video/VideoErrorKind.h"

#include <QObject>

// A local connection of the video engine (there is no media server): streams are created on it
// once it reports connected. A headless connection gives streams without sound device whose
// presentation follows the clock exactly, for tests and the command-line tool.
class VideoConnection : public QObject {
    Q_OBJECT
public:
    explicit VideoConnection(QObject* parent = nullptr);

    void setHeadless(bool headless) { m_headless = headless; }
    bool isHeadless() const { return m_headless; }

    // Opens the connection; connected() follows on a later turn of the event loop.
    void connect();
    // Closes the connection and every stream on it.
    void close();
    bool isConnected() const { return m_state == State::Connected; }

signals:
    void connected();
    void closed();
    void errorReport(VideoErrorKind kind, const QString& text);

private:
    enum class State { Closed, Connecting, Connected };
    State m_state = State::Closed;
    bool m_headless = false;
    quint64 m_attempt = 0;
};
