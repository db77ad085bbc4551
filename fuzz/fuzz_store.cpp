// libFuzzer target for the settings store file: the input is written as the store file of a fresh
// folder; the store is opened, read, written and opened again as after a restart. Whatever the file
// holds, nothing crashes, a written value reads back after the restart, and the values read before the
// write are still there after it (an unreadable file gives defaults, never half a store).
#include "Require.h"
#include "util/DadosLocais.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <cstddef>
#include <cstdint>

namespace {

// Keys the application keeps in the store, as a file of an older or newer version would hold them.
const QStringList kKnownKeys{QStringLiteral("usuario"),
                             QStringLiteral("senha"),
                             QStringLiteral("listaProdutorasFavoritos"),
                             QStringLiteral("cd_idioma_preferencia"),
                             QStringLiteral("nr_versao_assistente"),
                             QStringLiteral("senha_acesso_temporario")};
constexpr qsizetype kMaxInputKeys = 64;

// A folder of this process, in memory where there is one: every write of the store is synced.
const QString& storeFolder() {
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                    ? QStringLiteral("/dev/shm/fuzz_store-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/fuzz_store-XXXXXX"));
    static const QString path = folder.path();
    require(folder.isValid(), "a folder for the store");
    return path;
}

void emptyFolder(const QString& path) {
    QDir folder(path);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);
}

void writeStoreFile(const QByteArray& bytes) {
    QFile file(DadosLocais::filePath());
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the store file written");
    require(file.write(bytes) == bytes.size(), "the store file written");
}

// The keys to read: the application's own and, when the file is a JSON object, some of its own keys.
QStringList keysToRead(const QByteArray& bytes) {
    QStringList keys = kKnownKeys;
    const QStringList inFile = QJsonDocument::fromJson(bytes).object().keys();
    keys.append(inFile.mid(0, kMaxInputKeys));
    keys.removeDuplicates();
    return keys;
}

QHash<QString, QVariant> readAll(const QStringList& keys) {
    QHash<QString, QVariant> values;
    for (const QString& key : keys)
        values.insert(key, DadosLocais::retornar(key));
    return values;
}

// The value written depends on the input's size, so that both types meet every kind of file.
QVariant valueToWrite(size_t size) {
    if (size % 2 == 0)
        return QStringLiteral("valor-%1").arg(size);
    return QStringList{QStringLiteral("11"), QString::number(size)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    emptyFolder(storeFolder());
    DadosLocais::setDirectory(storeFolder());
    writeStoreFile(bytes);

    const QStringList keys = keysToRead(bytes);
    QHash<QString, QVariant> expected = readAll(keys);
    const QString key = keys.at(qsizetype(size % size_t(keys.size())));
    const QVariant value = valueToWrite(size);
    DadosLocais::gravar(key, value);
    require(DadosLocais::retornar(key) == value, "a written value reads back");
    expected.insert(key, value);

    DadosLocais::close();
    require(readAll(keys) == expected, "after a restart every value as before, the written one as written");
    return 0;
}
