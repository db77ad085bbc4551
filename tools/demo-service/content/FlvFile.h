#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The tags of an FLV file, as the content servers cut and restamp them: where each tag lies, its
// kind and time, whether it is a key frame or a set-up tag (metadata, sequence headers).
class FlvFile {
public:
    enum TagType : quint8 { Audio = 8, Video = 9, Script = 18 };

    struct Tag {
        qsizetype offset = 0; // of the tag header in the file
        qsizetype length = 0; // tag header + data + the size field that follows it
        quint8 type = 0;
        qint64 timestamp = 0;  // milliseconds
        bool keyFrame = false; // a coded video key frame
        bool setup = false;    // script data or a sequence header
    };

    static constexpr qsizetype TAG_HEADER = 11;
    static constexpr qsizetype SIZE_FIELD = 4;

    // Reads every tag; none (with the reason) when the header is not FLV's or a tag is cut short.
    static std::optional<FlvFile> read(QByteArray bytes, QString* error);

    const QByteArray& bytes() const { return m_bytes; }
    // The file header and the size field of "tag 0" that follows it.
    QByteArray fileHeader() const { return m_bytes.left(m_firstTag); }
    const QList<Tag>& tags() const { return m_tags; }
    bool hasVideo() const { return m_hasVideo; }

    // Writes timestamp into the tag header that starts at offset in bytes (24 bits and the extension
    // byte).
    static void stamp(QByteArray& bytes, qsizetype offset, qint64 timestamp);

private:
    QByteArray m_bytes;
    qsizetype m_firstTag = 0;
    QList<Tag> m_tags;
    bool m_hasVideo = false;
};
