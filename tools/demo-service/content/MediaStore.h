#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The media cache of the content servers: one file per medium in a folder of the data folder, made
// once (the first time a medium is wanted) and read from there after. Names are the service's own
// fixed names, never taken from a request. Several processes may share a folder: a file is written
// under a temporary name and renamed into place whole.
class MediaStore {
public:
    using Maker = std::function<std::optional<QByteArray>(QString* error)>;
    // Whether the bytes read back are usable (a file cut short by a crash is made again).
    using Check = std::function<bool(const QByteArray& bytes)>;

    explicit MediaStore(QString folder);

    const QString& folder() const { return m_folder; }
    // The medium `name`: the cached file when it passes check, else made, stored and checked anew.
    std::optional<QByteArray> fetch(const QString& name, const Maker& make, const Check& check,
                                    QString* error) const;

private:
    std::optional<QByteArray> readCached(const QString& path) const;
    bool store(const QString& path, const QByteArray& bytes, QString* error) const;

    QString m_folder;
};
