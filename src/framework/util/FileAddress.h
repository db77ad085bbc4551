#pragma once

#include "framework/util/ImageSource.h"

#include <QString>

// Addresses of the backend's file endpoint: images at the screen densities, and plain files. They need
// only the backend address, so catalogue records, players and screens build them without the
// application state.
class FileAddress {
public:
    // The backend address (path /sistema/backend); set at start-up.
    static inline QString backendUrl;

    // The file endpoint: the backend address less its last seven characters, then "file?".
    static QString endpoint();
    // A multi-density image of a backend file; empty for an empty file code.
    static ImageSource acessarImagem(const QString& fileCode, double width = 48, double height = 48,
                                     bool fill = true, int background = -1);
    // A plain file address without sizes (logos of the players and media descriptors); "" when the
    // file number is 0 or less.
    static QString enderecoArquivo(const QString& fileNumber);
};
