/*
 * Composes MP4 structures as byte arrays, from the inside out: a payload is built first and box()
 * puts the size and type in front, so sizes always follow from the content. Track descriptions go
 * from sample entry through stsd and trak to moov; fragments go from trun and tfhd through traf to
 * moof. Fields the tests have no use for are filled with zeros. Malformed boxes are made by
 * writing a header by hand with u32 and a type.
 */
#pragma once

// Builds small MP4 boxes byte by byte for the tests of the box reader and the converter.

#include <QByteArray>
#include <QList>
#include <QtEndian>

namespace mp4 {

inline QByteArray u8(quint8 v) {
    return QByteArray(1, char(v));
}
inline QByteArray u16(quint16 v) {
    QByteArray b(2, 0);
    qToBigEndian(v, b.data());
    return b;
}
inline QByteArray u32(quint32 v) {
    QByteArray b(4, 0);
    qToBigEndian(v, b.data());
    return b;
}
inline QByteArray u64(quint64 v) {
    QByteArray b(8, 0);
    qToBigEndian(v, b.data());
    return b;
}
inline QByteArray zeros(int n) {
    return QByteArray(n, 0);
}

// The size counts its own 8-byte header: a 4-byte payload gives 12. The type must have at least
// four characters, as exactly four are read.
inline QByteArray box(const char* type, const QByteArray& payload) {
    return u32(quint32(payload.size() + 8)) + QByteArray(type, 4) + payload;
}
// Flags take 24 bits, so the top byte of the 32-bit form is dropped: 0x201 becomes 00 02 01.
inline QByteArray fullBox(const char* type, quint8 version, quint32 flags, const QByteArray& payload) {
    return box(type, u8(version) + u32(flags).right(3) + payload);
}
inline QByteArray boxes(const QList<QByteArray>& list) {
    QByteArray all;
    for (const QByteArray& b : list)
        all += b;
    return all;
}

// Version 1 has 64-bit creation and modification times, so the id comes after 16 bytes and not 8.
// Other versions get the version 0 layout, which lets a test change the version byte alone.
inline QByteArray tkhd(quint32 id, quint8 version = 0) {
    return fullBox("tkhd", version, 7, zeros(version == 1 ? 16 : 8) + u32(id) + zeros(60));
}
inline QByteArray mdhd(quint32 timescale, quint8 version = 0) {
    return fullBox("mdhd", version, 0, zeros(version == 1 ? 16 : 8) + u32(timescale) + zeros(8));
}
inline QByteArray hdlr(const char* type) {
    return fullBox("hdlr", 0, 0, zeros(4) + QByteArray(type, 4) + zeros(13));
}

// An "avc1" entry with its "avcC" (the record's bytes as given).
inline QByteArray avc1(const QByteArray& record) {
    // 78 bytes are the fixed fields of a video sample entry, which come before its child boxes.
    return box("avc1", zeros(78) + box("avcC", record));
}

// The descriptor size in its four-byte form, as FFmpeg writes it.
inline QByteArray descriptorSize(quint8 n, bool fourBytes = true) {
    // Each size byte carries seven bits and a "more follows" bit, so three 0x80 add nothing and
    // both forms mean n. This holds for n below 128.
    return fourBytes ? QByteArray("\x80\x80\x80", 3) + u8(n) : u8(n);
}
// Each descriptor's size covers the ones nested in it. The 13 is 1 + 1 + 3 + 4 + 4 bytes before
// the inner descriptor, the 3 is the id and one flag byte. A two-byte config with four-byte sizes
// gives 7 bytes, then a size of 20, then one of 28.
inline QByteArray esds(const QByteArray& config, bool fourByteSizes = true) {
    const QByteArray specific = u8(5) + descriptorSize(quint8(config.size()), fourByteSizes) + config;
    const QByteArray decoderConfig = u8(4) + descriptorSize(quint8(13 + specific.size()), fourByteSizes) +
                                     u8(0x40) + u8(0x15) + zeros(3) + u32(128000) + u32(128000) + specific;
    const QByteArray es = u8(3) + descriptorSize(quint8(3 + decoderConfig.size()), fourByteSizes) + u16(1) +
                          u8(0) + decoderConfig;
    return fullBox("esds", 0, 0, es);
}
inline QByteArray mp4a(const QByteArray& config, quint16 channels = 2, quint16 sampleSize = 16,
                       bool fourByteSizes = true) {
    // The rate is 16.16 fixed point and always 44100, whatever the track's timescale. The u suffix
    // matters: the shifted value does not fit a signed 32-bit int.
    return box("mp4a", zeros(16) + u16(channels) + u16(sampleSize) + zeros(4) + u32(44100u << 16) +
                           esds(config, fourByteSizes));
}
inline QByteArray stsd(const QList<QByteArray>& entries) {
    return fullBox("stsd", 0, 0, u32(quint32(entries.size())) + boxes(entries));
}
// The "stts" is empty because the samples are described by the fragments.
inline QByteArray trak(quint32 id, const char* handler, quint32 timescale, const QByteArray& entry) {
    return box("trak",
               tkhd(id) + box("mdia", mdhd(timescale) + hdlr(handler) +
                                          box("minf", box("stbl", stsd({entry}) + box("stts", zeros(8))))));
}
inline QByteArray trex(quint32 id, quint32 defaultDuration) {
    return fullBox("trex", 0, 0, u32(id) + u32(1) + u32(defaultDuration) + u32(0) + u32(0));
}
// The "mvex" is written even when trexs is empty, as a bare 8-byte box.
inline QByteArray moov(const QList<QByteArray>& traks, const QList<QByteArray>& trexs) {
    return box("moov", fullBox("mvhd", 0, 0, zeros(96)) + boxes(traks) + box("mvex", boxes(trexs)));
}

struct Sample {
    quint32 duration = 0;
    quint32 size = 0;
    quint32 flags = 0;
    qint32 compositionOffset = 0;
};
// A "trun" with the fields its flags say, data offset included (0x000001 is added unless told not to).
inline QByteArray trun(quint32 flags, qint32 dataOffset, const QList<Sample>& samples, quint8 version = 0) {
    // The count is always written, but a sample's fields only when their flag is set, so values in
    // Sample can be left out of the bytes by the flags.
    QByteArray payload = u32(quint32(samples.size()));
    if (flags & 0x000001)
        payload += u32(quint32(dataOffset));
    if (flags & 0x000004)
        payload += u32(0x02000000);
    for (const Sample& s : samples) {
        if (flags & 0x000100)
            payload += u32(s.duration);
        if (flags & 0x000200)
            payload += u32(s.size);
        if (flags & 0x000400)
            payload += u32(s.flags);
        // A negative offset goes out in two's complement: -3000 becomes fffff448.
        if (flags & 0x000800)
            payload += u32(quint32(s.compositionOffset));
    }
    return fullBox("trun", version, flags, payload);
}
// The default flag, 0x020000, brings no field with it, so the payload is then the track id alone.
inline QByteArray tfhd(quint32 id, quint32 flags = 0x020000, quint64 baseDataOffset = 0,
                       quint32 defaultDuration = 0) {
    QByteArray payload = u32(id);
    if (flags & 0x000001)
        payload += u64(baseDataOffset);
    if (flags & 0x000002)
        payload += u32(1);
    if (flags & 0x000008)
        payload += u32(defaultDuration);
    return fullBox("tfhd", 0, flags, payload);
}
inline QByteArray traf(const QByteArray& tfhdBox, const QList<QByteArray>& truns) {
    return box("traf", tfhdBox + fullBox("tfdt", 1, 0, u64(0)) + boxes(truns));
}
inline QByteArray moof(const QList<QByteArray>& trafs) {
    return box("moof", fullBox("mfhd", 0, 0, u32(1)) + boxes(trafs));
}

// A length-prefixed NAL unit (4-byte length).
inline QByteArray nal(const QByteArray& unit) {
    return u32(quint32(unit.size())) + unit;
}

} // namespace mp4
