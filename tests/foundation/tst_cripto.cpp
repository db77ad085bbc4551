/*
 * Checks the MD5 of Cripto::wmd5 against the RFC 1321 digests, against Qt's implementation and
 * through the command-line tool. The text is hashed as the bytes of encodeUnits(), which encodes
 * each UTF-16 unit by itself, after CRLF has become LF. A digest can therefore differ from the MD5
 * of the same text in plain UTF-8.
 */
#include "ToolRun.h"
#include "util/Cripto.h"

#include <QtTest>

class TestCripto : public QObject {
    Q_OBJECT
private slots:
    void rfc1321Suite_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        // RFC 1321, appendix A.5
        QTest::newRow("empty") << ""
                               << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("a") << "a"
                           << "0cc175b9c0f1b6a831c399e269772661";
        QTest::newRow("abc") << "abc"
                             << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("message digest") << "message digest"
                                        << "f96b697d7cb7938d525a2f31aaf161d0";
        QTest::newRow("alphabet") << "abcdefghijklmnopqrstuvwxyz"
                                  << "c3fcd3d76192e4007dfb496cca67e13b";
        QTest::newRow("alnum") << "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                               << "d174ab98d277d9f5a5611c2c9f419d9f";
        QTest::newRow("80 digits")
            << "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
            << "57edf4a22be3c955ac49da2e2107b67a";
    }
    void rfc1321Suite() {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(Cripto().wmd5(text), digest);
    }

    // Lengths around the padding boundaries and multi-block texts, against Qt's MD5 of the same bytes.
    void matchesIndependentDigest_data() {
        QTest::addColumn<QString>("text");
        // MD5 adds at least 9 bytes, a marker and an 8-byte length, and fills up to blocks of 64.
        // So 55 bytes just fit one block (55 + 9 = 64) and 56 need a second; 119 and 120 are the
        // same edge one block later.
        for (int length : {55, 56, 57, 63, 64, 65, 119, 120, 128})
            QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(length)))
                << QString(length, QLatin1Char('x'));
        // 14 characters but 18 bytes, so a length counted in characters would give a wrong digest.
        QTest::newRow("accents") << QString::fromUtf8("ação e coração");
        QString longText;
        // The numbers 0 to 4999 make 18890 digits, which is 296 blocks after padding.
        for (int i = 0; i < 5000; ++i)
            longText += QString::number(i);
        QTest::newRow("many blocks") << longText;
    }
    void matchesIndependentDigest() {
        QFETCH(QString, text);
        // The reference hashes the output of encodeUnits() itself, so an encoding error would not
        // show here; unitEncoding covers that.
        const QByteArray reference =
            QCryptographicHash::hash(Cripto::encodeUnits(text), QCryptographicHash::Md5).toHex();
        QCOMPARE(Cripto().wmd5(text), QString::fromLatin1(reference));
    }

    void crlfBecomesLf() {
        Cripto c;
        QCOMPARE(c.wmd5(QStringLiteral("um\r\ndois\r\n")), c.wmd5(QStringLiteral("um\ndois\n")));
        // A lone CR stays.
        QVERIFY(c.wmd5(QStringLiteral("um\rdois")) != c.wmd5(QStringLiteral("um\ndois")));
    }

    // Units below 0x80 take one byte, those below 0x800 two and the rest three. Standard UTF-8
    // would give F0 9F 98 80 for the last row, so toUtf8() cannot stand in for encodeUnits().
    void unitEncoding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << "A" << QByteArray("A");
        QTest::newRow("two bytes") << QString(QChar(0xE7)) << QByteArray("\xC3\xA7");
        QTest::newRow("three bytes") << QString(QChar(0x20AC)) << QByteArray("\xE2\x82\xAC");
        // U+1F600 is the surrogate pair D83D DE00: each unit on its own, three bytes each.
        QTest::newRow("outside the basic plane")
            << QString::fromUcs4(U"\U0001F600") << QByteArray("\xED\xA0\xBD\xED\xB8\x80");
    }
    void unitEncoding() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Cripto::encodeUnits(text), bytes);
    }

    void toolPrintsDigest() {
        if (!QFile::exists(ToolRun::program()))
            QSKIP("merovantv-tool is not built");
        // An empty argument is valid input and gives the digest of no bytes, while leaving the
        // argument out ends with status 2.
        const ToolRun digest = ToolRun::run({QStringLiteral("md5"), QString()});
        QCOMPARE(digest.status, 0);
        QCOMPARE(digest.out, QStringLiteral("d41d8cd98f00b204e9800998ecf8427e\n"));
        QCOMPARE(ToolRun::run({QStringLiteral("md5")}).status, 2);
    }
};

QTEST_GUILESS_MAIN(TestCripto)
#include "tst_cripto.moc"
