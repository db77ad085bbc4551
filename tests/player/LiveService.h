#pragma once

#include "CaptureServer.h"
#include "content/LiveChannel.h"

#include <QByteArray>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

// The live side of the service for the live player's tests, in process: the backend's channel
// operations (selectCanal, the drop point, keep-alives) answered on a loopback CaptureServer, and the
// content servers' pieces, both made by the demo service's own channel code from small media and both
// on the test's clock (the service's wall time is a fixed start plus the clock's milliseconds), so
// that which pieces exist depends on that clock alone. The catalogue's channels 101 (MP4), 103
// (closed FLV) and 105 (MP4, viewing limit reached); any other code is not a channel. The faults are
// those the demo service's admin route sets: replies of an operation replaced, once or until cleared.
class LiveService {
public:
    LiveService();

    bool isReady() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString backendUrl() const { return m_backend.url(); }
    const CaptureServer& backend() const { return m_backend; }

    // The reply every call of action gets instead of its own (times: how many; -1 until cleared).
    void replaceReply(const QString& action, const QByteArray& reply, int times = -1);
    // Every call of action fails with code and message, until cleared.
    void failAction(const QString& action, int code, const QString& message);
    // Every selectCanal answers code's record with its config changed by edit (called now), until
    // cleared.
    using ConfigEdit = std::function<void(QDomElement& config)>;
    void editChannelRecord(const QString& code, const ConfigEdit& edit);
    void clearFaults();

    // What a content server answers for a piece address: 200 with the piece, 503 for a piece not made
    // yet, 404 for a name, server or piece it does not have.
    struct Fetch {
        int status = 404;
        QByteArray body;
    };
    Fetch get(const QUrl& url) const;

    std::shared_ptr<const LiveChannel> channel(const QString& code) const { return m_channels.value(code); }
    double nowMs() const;

    static QByteArray errorReply(int code, const QString& message);

private:
    struct Override {
        QString action;
        QByteArray reply;
        int times = -1;
    };

    std::optional<QByteArray> answer(const CaptureServer::Request& request);
    std::optional<QByteArray> takeOverride(const QString& action);
    QByteArray selectCanal(const QString& code, const ConfigEdit& edit = {}) const;
    QByteArray dropPoint(const QString& code) const;
    QByteArray keepAlive(const QString& code) const;
    void addChannel(const QString& code, LivePieceName::Kind kind, int index, QString* error);

    CaptureServer m_backend;
    QHash<QString, std::shared_ptr<const LiveChannel>> m_channels;
    QList<Override> m_overrides;
    QString m_error;
};
