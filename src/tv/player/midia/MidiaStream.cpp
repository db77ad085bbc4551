/*
 * Reads a stream element into plain fields and answers questions about sizes, durations and seek
 * points from them. The constructor takes the values as they come and rejects nothing; problem()
 * is what judges them. The isMp4 flag decides which half is filled: the piece list for the MP4
 * model, or the piece count, piece size and keys for the FLV model. The methods branch on the same
 * flag.
 */
#include "tv/player/midia/MidiaStream.h"

#include "tv/player/midia/DescriptorNumber.h"

#include <cmath>

namespace {
// A missing attribute is passed on as an empty string, so DescriptorNumber decides which number it
// gives.
int integer(const QDomElement& element, const char* name) {
    return DescriptorNumber::leadingInteger(element.attribute(QLatin1String(name)));
}

qint64 whole(const QDomElement& element, const char* name) {
    return DescriptorNumber::wholeInteger(element.attribute(QLatin1String(name)));
}

// Finds direct children only, in document order; elements of that name nested deeper are not
// included.
QList<QDomElement> children(const QDomElement& parent, const char* name) {
    QList<QDomElement> found;
    for (QDomElement child = parent.firstChildElement(QLatin1String(name)); !child.isNull();
         child = child.nextSiblingElement(QLatin1String(name)))
        found.append(child);
    return found;
}
} // namespace

MidiaStream::MidiaStream(const QDomElement& element, const Midia* midia, bool isMp4)
    : midia(midia), isMp4(isMp4) {
    cd_formato_stream = integer(element, "cd_formato_stream");
    formato = element.attribute(QStringLiteral("formato"));
    hasVideo = element.attribute(QStringLiteral("id_tipo")) == QLatin1String("V");
    hasAudio = true;
    fileNumber = integer(element, "filenumber");
    bitrate = integer(element, "bitrate");
    size = integer(element, "size");
    if (isMp4) {
        readMp4Pieces(element);
    } else {
        pieces = integer(element, "pieces");
        piecesize = integer(element, "piecesize");
        readKeys(element);
    }
    // Only the first config element is read. Without one the buffer settings stay 0 and the server
    // list stays empty.
    const QDomElement config = element.firstChildElement(QStringLiteral("config"));
    hasConfig = !config.isNull();
    if (hasConfig)
        readConfig(config);
}

void MidiaStream::readMp4Pieces(const QDomElement& element) {
    // The number is the list's size before the append, so it counts from 0 and equals the entry's
    // index, by which pieceBytes and the piece source look pieces up.
    for (const QDomElement& piece : children(element, "piece"))
        pieceList.append(Piece{int(pieceList.size()), whole(piece, "start"), whole(piece, "size"),
                               whole(piece, "time"), whole(piece, "duration")});
}

void MidiaStream::readKeys(const QDomElement& element) {
    for (const QDomElement& key : children(element, "key"))
        keys.append(
            Key{whole(key, "position"), whole(key, "timestamp"), whole(key, "piece"), whole(key, "skip")});
}

void MidiaStream::readConfig(const QDomElement& config) {
    minBufferTime = integer(config, "minBufferTime");
    medBufferTime = integer(config, "medBufferTime");
    maxBufferSize = integer(config, "maxBufferSize");
    lowPriorityDownloadSpeed = integer(config, "lowPriorityDownloadSpeed");
    for (const QDomElement& servidor : children(config, "servidor"))
        servers.append(
            Servidor{whole(servidor, "cd_servidor_conteudo"), servidor.attribute(QStringLiteral("url"))});
}

int MidiaStream::pieceCount() const {
    return isMp4 ? int(pieceList.size()) : pieces;
}

qint64 MidiaStream::pieceBytes(int n) const {
    // A number outside the list answers 0 bytes. The FLV model answers the same size for whatever
    // n, its last piece included.
    if (isMp4)
        return n >= 0 && n < pieceList.size() ? pieceList[n].size : 0;
    return piecesize;
}

qint64 MidiaStream::maxPieceBody(int n) const {
    if (isMp4)
        return pieceBytes(n);
    // With piecesize 65000 the cap is 1 + 65000 * 2 = 130001 bytes. The size is widened before
    // multiplying so that a large one cannot overflow an int.
    return 1 + qint64(piecesize) * (1 + FLV_OVERLAP_PIECES);
}

double MidiaStream::msAtBitrate(qint64 bytes) const {
    // kbit/s is bits per millisecond; the low-priority speed counts kilobits of 1024 bits.
    const double bitsPerMs = bitrate > 0 ? double(bitrate) : double(lowPriorityDownloadSpeed) * 1024 / 1000;
    // At a bitrate of 500, 62500 bytes last 1000 ms. Without a bitrate, a low-priority speed of
    // 500 counts as 512 bits per millisecond, so 64000 bytes last 1000 ms. With neither the answer
    // is 0 instead of a division by zero.
    return bitsPerMs > 0 ? double(bytes) * 8 / bitsPerMs : 0;
}

QString MidiaStream::describedAs(const QString& what) const {
    const QString name = formato.isEmpty() ? QString::number(cd_formato_stream) : formato;
    // Both texts go in with one call, so a "%2" inside the format's name is not taken for a
    // placeholder.
    return QStringLiteral("Não é possível reproduzir esta mídia: o formato \"%1\" %2.").arg(name, what);
}

QString MidiaStream::problem() const {
    // The first problem found is the one told. The configuration is checked before the speed
    // because the speed is read from it; a missing one would otherwise be reported as an invalid
    // speed.
    if (!hasConfig)
        return describedAs(QStringLiteral("não tem configuração"));
    if (lowPriorityDownloadSpeed <= 0)
        return describedAs(QStringLiteral("tem velocidade de download inválida"));
    if (!isMp4 && piecesize <= 0)
        return describedAs(QStringLiteral("tem tamanho de pedaço inválido"));
    if (fileNumber < 0)
        return describedAs(QStringLiteral("tem número de arquivo inválido"));
    if (pieceCount() <= 0)
        return describedAs(QStringLiteral("não tem pedaços"));
    // The list is empty in the FLV model, so this check concerns MP4 pieces only.
    for (const Piece& piece : pieceList)
        if (piece.start < 0 || piece.size <= 0)
            return describedAs(QStringLiteral("tem um pedaço inválido"));
    // MP4 streams have no keys, so their unused piece count of 0 rejects nothing here. For the FLV
    // model the range also ensures that nearest() can narrow the key's piece to int without loss.
    for (const Key& key : keys)
        if (key.piece < 0 || key.piece >= pieces)
            return describedAs(QStringLiteral("tem um ponto de busca fora da mídia"));
    return QString();
}

QList<double> MidiaStream::seekPoints(double duracao) const {
    QList<double> points;
    auto add = [&](double seconds) {
        // With a duration of 60, a start at 58.9 is kept and one at 59 is not. The first point
        // passes even when the medium lasts less than a second.
        if (points.isEmpty() || seconds < duracao - 1)
            points.append(seconds);
    };
    if (isMp4) {
        for (const Piece& piece : pieceList)
            add(double(piece.time) / 1000);
    } else {
        for (const Key& key : keys)
            add(double(key.timestamp) / 1000);
    }
    return points;
}

std::optional<MidiaStream::SeekTarget> MidiaStream::nearest(double seconds) const {
    std::optional<SeekTarget> best;
    double bestDistance = 0;
    auto consider = [&](const SeekTarget& target) {
        const double distance = std::fabs(target.seconds - seconds);
        // The strict comparison keeps the entry listed first on a tie: with starts at 0 and 10, a
        // seek to 5 goes to 0. All entries are compared, so they need not be sorted by time.
        if (!best || distance < bestDistance) {
            best = target;
            bestDistance = distance;
        }
    };
    if (isMp4) {
        for (const Piece& piece : pieceList)
            consider(SeekTarget{piece.number, -1, double(piece.time) / 1000});
    } else {
        for (const Key& key : keys)
            consider(SeekTarget{int(key.piece), key.skip, double(key.timestamp) / 1000});
    }
    return best;
}
