/*
 * Reads and writes the list under one store key; a missing key reads as "" and so gives no codes.
 */
#include "util/Favoritos.h"

#include "util/DadosLocais.h"

QStringList Favoritos::lista() {
    const QVariant stored = DadosLocais::retornar(KEY);
    if (stored.typeId() != QMetaType::QStringList)
        return {};
    QStringList codes = stored.toStringList();
    codes.removeAll(QString());
    return codes;
}

void Favoritos::grava(const QStringList& codes) {
    DadosLocais::gravar(KEY, codes);
}
