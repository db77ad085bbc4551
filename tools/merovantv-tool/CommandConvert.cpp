// merovantv-tool convert -o OUT.flv PIECE...: fragmented MP4 pieces, in order and the first with the
// movie box, through one converter as a player feeds them, into one FLV file.
#include "ToolCommand.h"
#include "tv/util/flv/FLVConverter.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {

int usage() {
    QTextStream(stderr) << "usage: merovantv-tool convert -o OUT.flv PIECE...\n";
    return 2;
}

int failure(const QString& text) {
    QTextStream(stderr) << "convert: " << text << "\n";
    return 1;
}

void note(const QString& text) {
    QTextStream(stderr) << "convert: " << text << "\n";
}

// The tags of an FLV stream that carry a sample: every audio or video tag but the codec configurations
// (packet type 0) the movie box gives.
qint64 sampleTags(const QByteArray& flv) {
    constexpr qsizetype fileStart = 13;
    qint64 samples = 0;
    for (qsizetype at = fileStart; at + 11 <= flv.size();) {
        const auto byte = [&](qsizetype i) { return quint32(quint8(flv.at(i))); };
        const quint32 type = byte(at);
        const qsizetype size = qsizetype(byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3));
        if ((type == 8 || type == 9) && size >= 2 && at + 12 < flv.size() && byte(at + 12) != 0)
            ++samples;
        at += 11 + size + 4;
    }
    return samples;
}

int runConvert(const QStringList& args) {
    if (args.size() < 3 || args.at(0) != QLatin1String("-o"))
        return usage();
    const QString outPath = args.at(1);
    FLVConverter converter;
    ByteBuffer flv;
    for (const QString& piecePath : args.mid(2)) {
        QFile piece(piecePath);
        if (!piece.open(QIODevice::ReadOnly))
            return failure(QStringLiteral("cannot read %1: %2").arg(piecePath, piece.errorString()));
        ByteBuffer input(piece.readAll());
        try {
            flv.writeBytes(converter.convert(input));
        } catch (const MediaError& error) {
            return failure(QStringLiteral("%1: %2").arg(piecePath, error.message()));
        }
        if (input.bytesAvailable() > 0)
            note(
                QStringLiteral("%1: the last %2 bytes, from byte %3, are an incomplete box and were left out")
                    .arg(piecePath)
                    .arg(input.bytesAvailable())
                    .arg(input.position()));
    }
    // Every movie box starts the FLV stream: with none there is nothing to play.
    if (flv.isEmpty())
        return failure(QStringLiteral("no movie box ('moov') in the input: not fragmented MP4, or the first "
                                      "piece is missing"));
    if (sampleTags(flv.toByteArray()) == 0)
        return failure(QStringLiteral("no sample in the input: the pieces hold no media data for the movie's "
                                      "tracks"));
    // Written whole or not at all.
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(flv.toByteArray()) != flv.length() || !out.commit())
        return failure(QStringLiteral("cannot write %1: %2").arg(outPath, out.errorString()));
    return 0;
}

const ToolCommand::Register reg("convert", "convert -o OUT.flv PIECE...", runConvert);

} // namespace
