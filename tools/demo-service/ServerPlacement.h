#pragma once

#include <QMap>
#include <QString>

// Where the content servers live when each runs in a process (and on a host) of its own: the base
// address the backend's replies give for a server (--server-url NAME=URL, NAME srv0 for the refused
// one, srv1, srv2 or srv3), and the start identifier every live channel takes (--start-id N), so that
// the processes serving one channel agree on its piece names. Without them the replies name this
// process's own address and each channel starts with a random identifier.
struct ServerPlacement {
    static constexpr const char* REFUSED_SERVER = "srv0";

    QMap<QString, QString> urls; // server name -> http://HOST:PORT
    qint32 startId = 0;          // 0: random per channel

    // Takes one "NAME=URL" item; false (and error says why) on a bad name or address.
    bool addUrl(const QString& item, QString* error);
    // Takes the start identifier (1 to 2147483647); false (and error says why) otherwise.
    bool setStartId(const QString& text, QString* error);
    // The base address the replies give for server: its placement, else fallback.
    QString urlOf(const QString& server, const QString& fallback) const {
        return urls.value(server, fallback);
    }
};
