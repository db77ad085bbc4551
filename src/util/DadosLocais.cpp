#include "util/DadosLocais.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The store file is a JSON object: a text value is a JSON string, a list of texts a JSON array of strings.
// A value of any other kind (written by another version, or by hand) is kept as it stands, read as "",
// and written back unchanged with the other keys.
namespace {
const QString kStoreName = QStringLiteral("kest_login");
// Far above what the settings take; a larger file is not a store this application wrote.
constexpr qint64 kMaxStoreBytes = qint64(4) * 1024 * 1024;
QString storeDirectory;
std::optional<QVariantMap> so_local; // the open store
bool so_readOnly = false;            // the file could not be read for lack of permission: left alone
int so_durableWrites = 0;

bool isTextList(const QJsonArray& array) {
    return std::all_of(array.begin(), array.end(), [](const QJsonValue& item) { return item.isString(); });
}

QVariant fromJson(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isArray() && isTextList(value.toArray())) {
        QStringList list;
        for (const QJsonValue& item : value.toArray())
            list.append(item.toString());
        return list;
    }
    return QVariant::fromValue(value);
}

QJsonValue toJson(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QJsonValue>())
        return value.value<QJsonValue>();
    if (value.typeId() == QMetaType::QStringList)
        return QJsonArray::fromStringList(value.toStringList());
    return value.toString();
}

void sayWhy(const QString& path, const QString& reason, const QString& outcome) {
    std::fprintf(stderr, "merovantv: the settings store %s %s; %s\n", qPrintable(path), qPrintable(reason),
                 qPrintable(outcome));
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

QString DadosLocais::filePath() {
    return directory() + QLatin1Char('/') + kStoreName + QStringLiteral(".json");
}

void DadosLocais::close() {
    so_local.reset();
}

int DadosLocais::durableWrites() {
    return so_durableWrites;
}

QVariantMap& DadosLocais::store() {
    if (!so_local) {
        so_local.emplace();
        so_readOnly = false;
        const QString path = filePath();
        const QFileInfo link(path);
        if (!link.exists() && !link.isSymLink())
            return *so_local;
        switch (load(path, *so_local)) {
        case Load::Read:
            break;
        case Load::Forbidden:
            // Not ours to move or replace: the application runs on defaults and leaves the file be.
            so_readOnly = true;
            so_local->clear();
            break;
        case Load::Unreadable:
            // An unreadable store is kept aside for inspection; the application starts with defaults.
            moveAside(path);
            so_local->clear();
            break;
        }
    }
    return *so_local;
}

// Only a regular file of a sane size is read, and the open never waits: a FIFO or a device in the
// store's place must not hold the start-up for ever or feed it without end.
DadosLocais::Load DadosLocais::load(const QString& path, QVariantMap& into) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        const bool forbidden = error == EACCES || error == EPERM;
        sayWhy(path,
               QStringLiteral("cannot be opened (%1)").arg(QString::fromLocal8Bit(std::strerror(error))),
               forbidden ? QStringLiteral("starting on defaults, the file is left as it is")
                         : QStringLiteral("starting on defaults, the file is moved aside"));
        return forbidden ? Load::Forbidden : Load::Unreadable;
    }
    const std::optional<QByteArray> bytes = readRegularFile(fd);
    ::close(fd);
    if (!bytes) {
        sayWhy(path, QStringLiteral("is not a regular file of at most %1 bytes").arg(kMaxStoreBytes),
               QStringLiteral("starting on defaults, it is moved aside"));
        return Load::Unreadable;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        sayWhy(path, QStringLiteral("is not a settings object"),
               QStringLiteral("starting on defaults, it is moved aside"));
        return Load::Unreadable;
    }
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        into.insert(it.key(), fromJson(it.value()));
    return Load::Read;
}

std::optional<QByteArray> DadosLocais::readRegularFile(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxStoreBytes)
        return std::nullopt;
    // Read up to one byte past the limit: a file that grows meanwhile is refused as well.
    QByteArray bytes(qsizetype(kMaxStoreBytes + 1), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > kMaxStoreBytes)
        return std::nullopt;
    bytes.truncate(filled);
    return bytes;
}

void DadosLocais::moveAside(const QString& path) {
    const QString aside =
        path + QStringLiteral(".unreadable-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!QFile::rename(path, aside))
        QFile::remove(path);
}

// Temporary file, flushed and synced, renamed over the old one, then the folder synced: after a crash
// the store holds either the old or the new content, never a mixture.
bool DadosLocais::writeDurably(const QString& path, const QByteArray& bytes) {
    ++so_durableWrites;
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

// Only a text or a list of texts is stored; anything else is kept as its text.
void DadosLocais::gravar(const QString& key, const QVariant& value) {
    gravar(QVariantMap{{key, value}});
}

void DadosLocais::gravar(const QVariantMap& values) {
    QVariantMap& map = store();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        map.insert(it.key(),
                   it->typeId() == QMetaType::QStringList ? it.value() : QVariant(it.value().toString()));
    writeStore(map);
}

void DadosLocais::writeStore(const QVariantMap& map) {
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), toJson(it.value()));
    // The outcome of the device write is not reported to the user; the values stay in memory. A file
    // this process may not read is not replaced either: it stays for whoever owns it.
    if (!so_readOnly)
        writeDurably(filePath(), QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QVariant DadosLocais::retornar(const QString& key) {
    const QVariant value = store().value(key);
    if (!value.isValid() || value.isNull() || value.metaType() == QMetaType::fromType<QJsonValue>())
        return QString();
    return value;
}

void DadosLocais::apagar(const QString& key) {
    gravar(key, QString());
}
