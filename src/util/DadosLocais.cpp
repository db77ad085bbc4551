#include "util/DadosLocais.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

// The store file is a JSON object: a text value is a JSON string, a list of texts a JSON array of strings.
namespace {
const QString kStoreName = QStringLiteral("kest_login");
QString storeDirectory;
std::optional<QVariantMap> so_local; // the open store

QVariant fromJson(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isArray()) {
        QStringList list;
        for (const QJsonValue& item : value.toArray())
            list.append(item.toString());
        return list;
    }
    return QString();
}

QJsonValue toJson(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList)
        return QJsonArray::fromStringList(value.toStringList());
    return value.toString();
}
} // namespace

void DadosLocais::setDirectory(const QString& directory) {
    storeDirectory = directory;
    so_local.reset();
}

QString DadosLocais::directory() {
    if (storeDirectory.isEmpty())
        storeDirectory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return storeDirectory;
}

QString DadosLocais::filePath() { return directory() + QLatin1Char('/') + kStoreName + QStringLiteral(".json"); }

void DadosLocais::close() { so_local.reset(); }

QVariantMap& DadosLocais::store() {
    if (!so_local) {
        so_local.emplace();
        const QString path = filePath();
        if (QFile::exists(path) && !load(path, *so_local)) {
            // An unreadable store is kept aside for inspection; the application starts with defaults.
            moveAside(path);
            so_local->clear();
        }
    }
    return *so_local;
}

bool DadosLocais::load(const QString& path, QVariantMap& into) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        into.insert(it.key(), fromJson(it.value()));
    return true;
}

void DadosLocais::moveAside(const QString& path) {
    const QString aside = path + QStringLiteral(".unreadable-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!QFile::rename(path, aside))
        QFile::remove(path);
}

// Temporary file, flushed and synced, renamed over the old one, then the folder synced: after a crash
// the store holds either the old or the new content, never a mixture.
bool DadosLocais::writeDurably(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(directory());
    const QByteArray tmp = QFile::encodeName(path + QStringLiteral(".tmp"));
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            ::close(fd);
            return false;
        }
        written += n;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || ::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    const int dirFd = ::open(QFile::encodeName(directory()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void DadosLocais::gravar(const QString& key, const QVariant& value) {
    QVariantMap& map = store();
    map.insert(key, value.typeId() == QMetaType::QStringList ? value : QVariant(value.toString()));
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), toJson(it.value()));
    // The outcome of the device write is not reported to the user; the value stays in memory.
    writeDurably(filePath(), QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QVariant DadosLocais::retornar(const QString& key) {
    const QVariant value = store().value(key);
    if (!value.isValid() || value.isNull())
        return QString();
    return value;
}

void DadosLocais::apagar(const QString& key) { gravar(key, QString()); }
