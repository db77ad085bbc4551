/*
 * Checks the placement options before storing them, so a refused value leaves the earlier setting
 * as it was. Both methods write the reason through error, which must point to a string.
 */
#include "ServerPlacement.h"

#include "content/ContentService.h"

#include <QUrl>
#include <limits>

bool ServerPlacement::addUrl(const QString& item, QString* error) {
    const qsizetype equals = item.indexOf(QLatin1Char('='));
    const QString name = item.left(equals);
    const QString address = item.mid(equals + 1);
    if (equals < 0 || (name != QLatin1String(REFUSED_SERVER) && !ContentService::servers().contains(name))) {
        *error =
            QStringLiteral("bad --server-url \"%1\": NAME=URL with NAME srv0, srv1, srv2 or srv3").arg(item);
        return false;
    }
    // The replies append "/NAME" and the variant: a bare scheme, host and port, nothing after.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        url.host().isEmpty() || !url.path().isEmpty() || url.hasQuery() || url.hasFragment() ||
        !url.userInfo().isEmpty()) {
        *error = QStringLiteral("bad --server-url \"%1\": the URL must be http(s)://HOST[:PORT]").arg(item);
        return false;
    }
    // A name given twice keeps the later address.
    urls.insert(name, address);
    return true;
}

bool ServerPlacement::setStartId(const QString& text, QString* error) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // The upper bound makes the cast to qint32 exact, and 0 is refused because it stands for a
    // random start.
    if (!ok || value < 1 || value > std::numeric_limits<qint32>::max()) {
        *error = QStringLiteral("bad --start-id \"%1\" (1 to 2147483647)").arg(text);
        return false;
    }
    startId = qint32(value);
    return true;
}
