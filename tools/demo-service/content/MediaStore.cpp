#include "content/MediaStore.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
// No medium of this service comes near it; a bigger file is not one of ours.
constexpr qint64 MAX_MEDIUM_BYTES = 256 * 1024 * 1024;
} // namespace

MediaStore::MediaStore(QString folder) : m_folder(std::move(folder)) {}

std::optional<QByteArray> MediaStore::readCached(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_MEDIUM_BYTES)
        return std::nullopt;
    return file.readAll();
}

bool MediaStore::store(const QString& path, const QByteArray& bytes, QString* error) const {
    if (!QDir().mkpath(m_folder)) {
        *error = QStringLiteral("cannot create %1").arg(m_folder);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

std::optional<QByteArray> MediaStore::fetch(const QString& name, const Maker& make, const Check& check,
                                            QString* error) const {
    const QString path = m_folder + QLatin1Char('/') + name;
    if (auto cached = readCached(path); cached && check(*cached))
        return cached;
    auto made = make(error);
    if (!made)
        return std::nullopt;
    if (!check(*made)) {
        *error = QStringLiteral("%1: the media made do not read back").arg(name);
        return std::nullopt;
    }
    // A cache that cannot be written costs a remake at the next start, nothing more.
    QString ignored;
    store(path, *made, &ignored);
    return made;
}
