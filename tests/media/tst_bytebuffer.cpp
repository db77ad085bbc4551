// The byte buffer under the media code: big-endian reads, the end-of-data error that moves nothing,
// and slices that share bytes without letting a write through to the buffer they came from.
#include "tv/util/ByteBuffer.h"

#include <QtTest>

// Checks ByteBuffer through its public calls, with expected bytes worked out by hand in each test.
// A read takes big-endian bytes at the position and moves it on; a read that does not fit throws
// MediaError and leaves the position alone. Slices start at their own position 0 over the same
// memory, and a write goes to the end, whatever the position was. The bounds test runs once for
// each row of its data function.
class TestByteBuffer : public QObject {
    Q_OBJECT
private slots:
    void reads_areBigEndian();
    void readPastTheEnd_failsAndMovesNothing_data();
    void readPastTheEnd_failsAndMovesNothing();
    void slices_shareButDoNotLeakWrites();
    void writes_appendAndMoveToTheEnd();
};

void TestByteBuffer::reads_areBigEndian() {
    ByteBuffer buffer(QByteArray::fromHex("01020304fffffffe0a0b"));
    QCOMPARE(buffer.readUnsignedInt(), 0x01020304u);
    QCOMPARE(buffer.readInt(), -2);
    QCOMPARE(buffer.readUnsignedShort(), quint16(0x0a0b));
    QCOMPARE(buffer.bytesAvailable(), 0);
    // Moving back after everything was read makes the bytes available again.
    buffer.setPosition(1);
    QCOMPARE(buffer.readUnsignedByte(), quint8(2));
}

void TestByteBuffer::readPastTheEnd_failsAndMovesNothing_data() {
    QTest::addColumn<qint64>("position");
    QTest::addColumn<int>("width");
    QTest::newRow("4 bytes with 3 left") << qint64(1) << 4;
    QTest::newRow("1 byte at the end") << qint64(4) << 1;
    QTest::newRow("past the end") << qint64(9) << 1;
    QTest::newRow("before the start") << qint64(-2) << 2;
}

void TestByteBuffer::readPastTheEnd_failsAndMovesNothing() {
    QFETCH(qint64, position);
    QFETCH(int, width);
    ByteBuffer buffer(QByteArray("abcd"));
    // This call stands outside the try block: setPosition must accept 9 or -2 for a 4-byte buffer
    // without throwing or clamping, and only the read that follows may fail.
    buffer.setPosition(position);
    try {
        if (width == 4)
            buffer.readUnsignedInt();
        else if (width == 2)
            buffer.readUnsignedShort();
        else
            buffer.readUnsignedByte();
        QFAIL("no error");
    } catch (const MediaError& error) {
        QVERIFY(error.isEndOfData());
    }
    QCOMPARE(buffer.position(), position);
    // 2 + 3 is one more than the 4 bytes held; a negative length is refused too.
    QVERIFY_THROWS_EXCEPTION(MediaError, buffer.sliced(2, 3));
    QVERIFY_THROWS_EXCEPTION(MediaError, buffer.sliced(0, -1));
}

void TestByteBuffer::slices_shareButDoNotLeakWrites() {
    ByteBuffer whole(QByteArray("0123456789"));
    whole.setPosition(2);
    ByteBuffer slice = whole.readBytes(4);
    QCOMPARE(whole.position(), qint64(6));
    QCOMPARE(slice.position(), qint64(0));
    QCOMPARE(slice.toByteArray(), QByteArray("2345"));
    QCOMPARE(slice.data(), whole.data() + 2); // no copy
    QCOMPARE(slice.readUnsignedByte(), quint8('2'));
    QVERIFY_THROWS_EXCEPTION(MediaError, slice.readBytes(4)); // the slice ends where it was cut
    // The slice's position is 1 here, yet the bytes land after "2345". In the shared memory that
    // place holds the "67" of the whole buffer, so the slice needs bytes of its own before it
    // writes.
    slice.writeBytes("xy", 2);
    QCOMPARE(slice.toByteArray(), QByteArray("2345xy"));
    QCOMPARE(whole.toByteArray(), QByteArray("0123456789"));
}

void TestByteBuffer::writes_appendAndMoveToTheEnd() {
    ByteBuffer buffer;
    buffer.writeUnsignedByte(0x46);
    buffer.writeUnsignedInt(0x01020304);
    QCOMPARE(buffer.position(), qint64(5));
    // Source and destination are the same object, so the source grows during the write. All 5
    // bytes are doubled although the position is already at the end.
    buffer.writeBytes(buffer); // its own bytes
    QCOMPARE(buffer.toByteArray(), QByteArray::fromHex("46010203044601020304"));
    QVERIFY(buffer == ByteBuffer(QByteArray::fromHex("46010203044601020304")));
}

QTEST_GUILESS_MAIN(TestByteBuffer)
#include "tst_bytebuffer.moc"
