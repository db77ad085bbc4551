#pragma once

#include <QString>

// How the live channels run, changed by the loopback-only admin route (/admin/content), mostly so that
// tests can use short pieces and programmes. Settings are written as "name=value" items separated by ";":
//   pieceSeconds=N       length of every live piece (0: each kind's own, MP4 5, open 10, closed 3)
//   programmeSeconds=N   a header piece opens a new programme this often
//   keepSeconds=N        pieces older than this are gone (404)
//   refusedFirst=0|1     selectCanal lists first a content server on a loopback port that refuses
//                        connections
struct ContentSettings {
    int pieceSeconds = 0;
    int programmeSeconds = 180;
    int keepSeconds = 600;
    int refusedFirst = 0;

    // The settings of items applied over these; none changed (and error says why) on a bad item.
    bool merge(const QString& items, QString* error);
    QString text() const;
};
