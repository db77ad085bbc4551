#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// The persistent settings store "kest_login": typed values (a text, or a list of texts) under text
// keys. Every write is on the device when gravar returns.
class DadosLocais {
public:
    // Writes the value (a QString or a QStringList) and makes it durable before returning.
    static void gravar(const QString& key, const QVariant& value);
    // Writes every key of values at once, in one durable write: on the device together when it returns,
    // or (should the write fail) the file keeps all the old values.
    static void gravar(const QVariantMap& values);
    // The stored value, or "" when the key is missing or holds nothing.
    static QVariant retornar(const QString& key);
    // Stores "" under the key.
    static void apagar(const QString& key);

    // The folder of the store file; by default the application's data folder. Setting it closes the
    // open store, so the next access reads the file in the new folder.
    static void setDirectory(const QString& directory);
    static QString directory();
    static QString filePath();
    // Forgets the open store (the next access reads the file again), as a restart would.
    static void close();
    // How many whole-file durable writes this process has made: each costs a sync of the device.
    static int durableWrites();

private:
    enum class Load { Read, Unreadable, Forbidden };
    static QVariantMap& store();
    static Load load(const QString& path, QVariantMap& into);
    static std::optional<QByteArray> readRegularFile(int fd);
    static void moveAside(const QString& path);
    static void writeStore(const QVariantMap& map);
    static bool writeDurably(const QString& path, const QByteArray& bytes);
};
