// merovantv-tool boxes FILE: the box tree of an MP4 piece, one box a line, indented, with what the
// client's box reader makes of the boxes it reads (track IDs, time scales, runs, configurations).
#include "ToolCommand.h"
#include "tv/util/mp4/boxes/HandlerReferenceBox.h"
#include "tv/util/mp4/boxes/MediaHeaderBox.h"
#include "tv/util/mp4/boxes/SampleEntry.h"
#include "tv/util/mp4/boxes/TrackExtendsBox.h"
#include "tv/util/mp4/boxes/TrackFragmentHeaderBox.h"
#include "tv/util/mp4/boxes/TrackFragmentRunBox.h"
#include "tv/util/mp4/boxes/TrackHeaderBox.h"

#include <QFile>
#include <QSet>
#include <QTextStream>

namespace {

// Levels count from 0, so boxes show down to level 15. The limit bounds the recursion between
// printLevel and printChildren when a damaged file nests without end.
constexpr int deepestLevel = 16;

// Only boxes whose children follow the 8-byte header directly belong here. Those with fields of
// their own before the children need a case in childrenOffset.
const QSet<quint32>& containers() {
    static const QSet<quint32> types = {Box::code("moov"), Box::code("trak"), Box::code("mdia"),
                                        Box::code("minf"), Box::code("stbl"), Box::code("mvex"),
                                        Box::code("moof"), Box::code("traf"), Box::code("edts"),
                                        Box::code("dinf"), Box::code("mfra")};
    return types;
}

// Where the children of a box with entries start: after its own fields.
qint64 childrenOffset(quint32 type) {
    // The offset counts from the start of the box, header included: an avc1 at byte 500 has its
    // first child at 586. -1 marks a box that is not descended into.
    switch (type) {
    case Box::code("stsd"):
        return 16; // version, flags and the entry count
    case Box::code("avc1"):
        return 8 + 78;
    case Box::code("mp4a"):
        return 8 + 28;
    default:
        return containers().contains(type) ? 8 : -1;
    }
}

QString hex(quint32 value) {
    // Pads to six digits, the width of the 24-bit flags field: 0x301 prints as 0x000301.
    return QStringLiteral("0x%1").arg(value, 6, 16, QChar('0'));
}

// Leaves the buffer's position wherever the box's parser stops; printLevel sets it anew for each
// box, so nothing has to be restored here. A MediaError from the parser passes through to
// printLine.
template <class T> std::shared_ptr<T> parsed(ByteBuffer& buffer, const Box::Header& header) {
    auto box = std::make_shared<T>(header.start, header.size);
    box->parse(buffer);
    return box;
}

QString sampleEntryDetails(ByteBuffer& buffer, const Box::Header& header) {
    SampleEntry entry(header.start, header.size, header.type);
    entry.parse(buffer);
    QString text = entry.data() ? QStringLiteral("config=%1 bytes").arg(entry.data()->length())
                                : QStringLiteral("no config read");
    // Channel count and sample size are static members, shared by all entries, so they are read
    // straight after this entry's parse.
    if (header.type == Box::code("mp4a"))
        text += QStringLiteral(" channels=%1 sampleSize=%2")
                    .arg(SampleEntry::channelCount)
                    .arg(SampleEntry::sampleSize);
    return text;
}

QString runDetails(ByteBuffer& buffer, const Box::Header& header) {
    const auto run = parsed<TrackFragmentRunBox>(buffer, header);
    qint64 bytes = 0;
    for (quint32 size : run->sampleSize())
        bytes += size;
    // The sizes and the durations are separate lists and either can be empty, so the longer one
    // gives the sample count. With no sizes, sampleBytes is 0.
    return QStringLiteral("version=%1 flags=%2 samples=%3 dataOffset=%4 sampleBytes=%5")
        .arg(run->version())
        .arg(hex(run->flags()))
        .arg(qMax(run->sampleSize().size(), run->sampleDuration().size()))
        .arg(run->dataOffset())
        .arg(bytes);
}

QString fragmentHeaderDetails(ByteBuffer& buffer, const Box::Header& header) {
    const auto tfhd = parsed<TrackFragmentHeaderBox>(buffer, header);
    QString text = QStringLiteral("track=%1 flags=%2").arg(tfhd->trackId()).arg(hex(tfhd->flags()));
    if (tfhd->baseDataOffsetPresent())
        text += QStringLiteral(" baseDataOffset=%1").arg(qint64(tfhd->baseDataOffset()));
    if (tfhd->defaultSampleDurationPresent())
        text += QStringLiteral(" defaultDuration=%1").arg(tfhd->defaultSampleDuration());
    return text;
}

// What the reader makes of the box; empty for boxes it steps over.
QString details(ByteBuffer& buffer, const Box::Header& header) {
    switch (header.type) {
    case Box::code("tkhd"):
        return QStringLiteral("id=%1").arg(parsed<TrackHeaderBox>(buffer, header)->id());
    case Box::code("mdhd"):
        return QStringLiteral("timescale=%1").arg(parsed<MediaHeaderBox>(buffer, header)->timescale());
    case Box::code("hdlr"):
        return QStringLiteral("handler=%1")
            .arg(QString::fromLatin1(parsed<HandlerReferenceBox>(buffer, header)->type()));
    case Box::code("trex"): {
        const auto trex = parsed<TrackExtendsBox>(buffer, header);
        return QStringLiteral("track=%1 defaultDuration=%2")
            .arg(trex->trackId())
            .arg(trex->defaultSampleDuration());
    }
    case Box::code("tfhd"):
        return fragmentHeaderDetails(buffer, header);
    case Box::code("trun"):
        return runDetails(buffer, header);
    case Box::code("avc1"):
    case Box::code("mp4a"):
        return sampleEntryDetails(buffer, header);
    case Box::code("mdat"):
    case Box::code("skip"):
        return QStringLiteral("payload=%1 bytes").arg(header.size - 8);
    default:
        return {};
    }
}

// A damaged type code can hold control characters, which would break the layout of one box a line;
// each one becomes a dot.
QString printable(quint32 type) {
    QString text = QString::fromLatin1(Box::typeText(type));
    for (QChar& c : text)
        if (!c.isPrint())
            c = '.';
    return text;
}

// Walks the tree depth first: printLevel writes a box's line, then printChildren calls printLevel
// again on the range inside that box, one level deeper.
class BoxPrinter {
public:
    explicit BoxPrinter(QTextStream& out) : m_out(out) {}

    // The boxes from `from` up to `end`, each with its children.
    void printLevel(ByteBuffer& buffer, qint64 from, qint64 end, int level) {
        qint64 at = from;
        // A header takes at least 8 bytes. In a range of 28 bytes, a box of 24 leaves 4, which end
        // the loop and are reported as left over.
        while (end - at >= 8) {
            // Parsing details and printing children both move the buffer's position, so each box
            // sets it from `at`.
            buffer.setPosition(at);
            // The size field is read directly from the bytes because the line shows it as stored,
            // while header.size holds what the reader makes of it.
            const quint32 rawSize = qFromBigEndian<quint32>(buffer.data() + at);
            const Box::Header header = Box::readHeader(buffer);
            printLine(buffer, header, rawSize, end, level);
            // The box claims more than its range holds, so there is no reliable place for a next
            // one. printLine has already marked it incomplete, and no left-over line follows.
            if (header.end() > end)
                return;
            printChildren(buffer, header, level);
            at = header.end();
        }
        if (end > at)
            line(level, QStringLiteral("(%1 bytes left over)").arg(end - at));
    }

private:
    void line(int level, const QString& text) { m_out << QString(level * 2, ' ') << text << "\n"; }

    void printLine(ByteBuffer& buffer, const Box::Header& header, quint32 rawSize, qint64 end, int level) {
        QString text =
            QStringLiteral("%1 size=%2 at=%3").arg(printable(header.type)).arg(rawSize).arg(header.start);
        if (rawSize < 8)
            text += QStringLiteral(" (read as 8)");
        // The contents are not parsed when the box is cut, since its fields may lie beyond the
        // data. A box of 80 bytes at 60 in a 100-byte file shows "incomplete: 40 of 80 bytes".
        if (header.end() > end) {
            line(
                level,
                text +
                    QStringLiteral(" (incomplete: %1 of %2 bytes)").arg(end - header.start).arg(header.size));
            return;
        }
        // A box whose contents the reader rejects gets the error on its own line, and the walk
        // goes on with its children and the boxes after it.
        try {
            const QString more = details(buffer, header);
            if (!more.isEmpty())
                text += ' ' + more;
        } catch (const MediaError& error) {
            text += QStringLiteral(" error: ") + error.message();
        }
        line(level, text);
    }

    void printChildren(ByteBuffer& buffer, const Box::Header& header, int level) {
        const qint64 offset = childrenOffset(header.type);
        // The second test covers a container with no room for children, such as a moov of just 8
        // bytes.
        if (offset < 0 || offset >= header.size)
            return;
        if (level + 1 >= deepestLevel) {
            line(level + 1, QStringLiteral("(nested too deep)"));
            return;
        }
        printLevel(buffer, header.start + offset, header.end(), level + 1);
    }

    QTextStream& m_out;
};

// Returns the exit status: 2 for wrong usage, 1 for an unreadable file. Damaged boxes still give
// 0, because they are reported in the tree itself.
int runBoxes(const QStringList& args) {
    if (args.size() != 1) {
        QTextStream(stderr) << "usage: merovantv-tool boxes FILE\n";
        return 2;
    }
    QFile file(args.first());
    if (!file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "boxes: cannot read " << args.first() << ": " << file.errorString() << "\n";
        return 1;
    }
    ByteBuffer buffer(file.readAll());
    QTextStream out(stdout);
    BoxPrinter(out).printLevel(buffer, 0, buffer.length(), 0);
    return 0;
}

const ToolCommand::Register reg("boxes", "boxes FILE", runBoxes);

} // namespace
