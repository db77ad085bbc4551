// libFuzzer target for the media conversion: the box reader (parse and searchBox), the converter
// fed piece by piece, and the NAL unit inspection. The input is split into pieces at "\nPIECE\n";
// only MediaError may leave the code under test, and nothing may read outside its buffer.
#include "tv/util/flv/FLVConverter.h"
#include "tv/util/flv/NalUnit.h"
#include "tv/util/mp4/boxes/SegmentParser.h"

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>

namespace {

const QByteArray pieceSeparator("\nPIECE\n");

QList<QByteArray> splitPieces(const QByteArray& input) {
    QList<QByteArray> pieces;
    qsizetype from = 0;
    for (qsizetype at; (at = input.indexOf(pieceSeparator, from)) >= 0; from = at + pieceSeparator.size())
        pieces.append(input.mid(from, at - from));
    pieces.append(input.mid(from));
    return pieces;
}

void readBoxes(const QByteArray& piece) {
    try {
        ByteBuffer buffer(piece);
        SegmentParser::parse(buffer);
        buffer.setPosition(0);
        SegmentParser::searchBox(buffer, Box::code("skip"));
        SegmentParser::searchBox(buffer, Box::code("moov"));
    } catch (const MediaError&) {
    }
}

void convertPieces(const QList<QByteArray>& pieces) {
    FLVConverter converter;
    for (const QByteArray& piece : pieces) {
        try {
            ByteBuffer buffer(piece);
            converter.convert(buffer);
        } catch (const MediaError&) {
        }
    }
}

void inspectSample(const QByteArray& sample) {
    try {
        ByteBuffer buffer(sample);
        NalUnit::parse(buffer);
    } catch (const MediaError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> pieces = splitPieces(input);
    for (const QByteArray& piece : pieces)
        readBoxes(piece);
    convertPieces(pieces);
    inspectSample(input);
    return 0;
}
