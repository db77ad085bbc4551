#pragma once

#include <QString>
#include <QStringList>

// The favourite producers kept in the store: the one key and the one reader, so that every screen and
// the backend's producer list agree on what counts as a stored favourite.
class Favoritos {
public:
    static inline const QString KEY = QStringLiteral("listaProdutorasFavoritos");

    // The stored producer codes in their order; empty codes, and a value that is not a list of texts,
    // count as none.
    static QStringList lista();
    static void grava(const QStringList& codes);
};
