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
    }
    // Written whole or not at all.
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(flv.toByteArray()) != flv.length() || !out.commit())
        return failure(QStringLiteral("cannot write %1: %2").arg(outPath, out.errorString()));
    return 0;
}

const ToolCommand::Register reg("convert", "convert -o OUT.flv PIECE...", runConvert);

} // namespace
