#pragma once

#include "BackendOperations.h"

struct DemoContext;

// The catalogue operations of the class Conteudo over the demo catalogue: producers, networks,
// languages, channel and media information, login and access codes. The playback operations
// (selectCanal, the drop points, selectMidia, keepAlive) come with the content servers.
class CatalogueOperations {
public:
    static void install(DemoContext& context);

    // The server's time as the replies write it (day-first, local time).
    static QString serverTime();
    // Whether a client version is older than the service's current one (dotted numbers).
    static bool isOlderVersion(const QString& versaoMobile);
    // <name a="..."/> appended to parent.
    static QDomElement appendElement(QDomElement& parent, const QString& name,
                                     const QList<QPair<QString, QString>>& attributes = {});
};
