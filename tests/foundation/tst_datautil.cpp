/*
 * Checks text padding, number and date parsing, date formatting and the server-based clock, mostly
 * as tables: a slot ending in `_data` fills the rows, and Qt Test runs the slot without that
 * ending once per row, where QFETCH reads the columns by name. Where the result depends on the
 * present time, the test installs a ManualTimeSource from its own stack through
 * TimeSource::setInstance() and then calls RemoteDate::reset(), so that server time set by an
 * earlier test plays no part. The instance goes back to nullptr at the end, because the clock dies
 * with the slot.
 */
#include "framework/util/DataUtil.h"
#include "framework/util/RemoteDate.h"
#include "platform/time/ManualTimeSource.h"

#include <QtTest>
#include <cmath>

class TestDataUtil : public QObject {
    Q_OBJECT
private slots:
    void fixChars_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("left");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fill left") << "7" << 2 << true << "0" << true << "07";
        QTest::newRow("hex colour") << "ff" << 6 << true << "0" << true << "0000ff";
        // With `left` true both padding and cutting happen at the left: seven characters into six
        // drops the leading "1" and keeps "a2b3c4".
        QTest::newRow("cut keeps the right end") << "1a2b3c4" << 6 << true << "0" << true << "a2b3c4";
        QTest::newRow("no cut returns whole") << "1a2b3c4" << 6 << true << "0" << false << "1a2b3c4";
        // The cut looks at characters, not at the value: 1000000 loses its only significant digit
        // and becomes six zeros.
        QTest::newRow("seven digits to six") << "1000000" << 6 << true << "0" << true << "000000";
        QTest::newRow("fill right default") << "ab" << 4 << false << " " << true << "ab  ";
        QTest::newRow("cut keeps the left end") << "abcdef" << 3 << false << " " << true << "abc";
        // The whole fill string goes in once per missing character: 4 - 1 = 3 copies give
        // "xyxyxy1", seven characters, and the cut then keeps the last four, "yxy1". The next row
        // is the same text without the cut.
        QTest::newRow("multi-char fill cut back") << "1" << 4 << true << "xy" << true << "yxy1";
        QTest::newRow("multi-char fill no cut") << "1" << 4 << true << "xy" << false << "xyxyxy1";
        // A length of zero or below leaves nothing when cutting is on, whichever side is chosen.
        QTest::newRow("length zero") << "abc" << 0 << true << "0" << true << "";
        QTest::newRow("negative length") << "abc" << -3 << false << "0" << true << "";
    }
    void fixChars() {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(bool, left);
        QFETCH(QString, fill);
        QFETCH(bool, cut);
        QFETCH(QString, expected);
        QCOMPARE(DataUtil::fixChars(text, length, left, fill, cut), expected);
    }

    void repeatAndUnformat() {
        QCOMPARE(DataUtil::repeatStr(3, "ab"), QStringLiteral("ababab"));
        QCOMPARE(DataUtil::repeatStr(0, "ab"), QString());
        QCOMPARE(DataUtil::repeatStr(-2, "ab"), QString());
        QCOMPARE(DataUtil::unformatText(QStringLiteral("AB-12 C")), QStringLiteral("AB12C"));
        // Accented letters are not in the default set of kept characters, so only "1a" is left.
        // The second argument in the next check replaces that set.
        QCOMPARE(DataUtil::unformatText(QString::fromUtf8("ÁÇ1a")), QStringLiteral("1a"));
        QCOMPARE(DataUtil::unformatText(QStringLiteral("abc"), QStringLiteral("c")), QStringLiteral("c"));
    }

    void str2Num_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("defaultValue");
        QTest::addColumn<double>("expected");
        QTest::newRow("thousands and decimals") << "1.234,56" << 0.0 << 1234.56;
        QTest::newRow("decimal comma") << "12,5" << 0.0 << 12.5;
        // The point is dropped rather than read as a decimal mark, so "1.5" becomes "15". Callers
        // must pass text with a decimal comma.
        QTest::newRow("a point is a thousands mark") << "1.5" << 0.0 << 15.0;
        QTest::newRow("blanks around") << "  3,75 " << 0.0 << 3.75;
        // 1234.567 is what remains when just the first point is dropped, the comma becomes a point
        // and reading stops at the following one: "1234.567.89".
        QTest::newRow("two thousands marks") << "1.234.567,89" << 0.0 << 1234.567;
        QTest::newRow("trailing letters") << "12abc" << 0.0 << 12.0;
        // The default is returned only when no number can be read from the start of the text;
        // "12abc" above still gives 12.
        QTest::newRow("letters only") << "abc" << 5.0 << 5.0;
        QTest::newRow("empty") << "" << 7.0 << 7.0;
        QTest::newRow("sign") << "-4,25" << 0.0 << -4.25;
        QTest::newRow("exponent") << "2e3" << 0.0 << 2000.0;
        // An exponent mark without digits is ignored and the number before it stands.
        QTest::newRow("dangling exponent") << "2e" << 0.0 << 2.0;
        QTest::newRow("lone sign") << "-" << 9.0 << 9.0;
        QTest::newRow("lone comma") << "," << 9.0 << 9.0;
        QTest::newRow("leading comma") << ",5" << 0.0 << 0.5;
    }
    void str2Num() {
        QFETCH(QString, text);
        QFETCH(double, defaultValue);
        QFETCH(double, expected);
        QCOMPARE(DataUtil::str2Num(text, defaultValue), expected);
    }

    void codes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numberOnly");
        QTest::addColumn<bool>("cod");
        // Empty text holds no character that isn't a digit, so it passes as number-only, yet it is
        // no code. Neither is "0", while "007" is: a code needs digits with a value other than
        // zero.
        QTest::newRow("empty") << "" << true << false;
        QTest::newRow("zero") << "0" << true << false;
        QTest::newRow("leading zeros") << "007" << true << true;
        QTest::newRow("letters") << "12a" << false << false;
        QTest::newRow("negative") << "-5" << false << false;
        QTest::newRow("decimal") << "1,5" << false << false;
    }
    void codes() {
        QFETCH(QString, text);
        QFETCH(bool, numberOnly);
        QFETCH(bool, cod);
        QCOMPARE(DataUtil::isNumberOnly(text), numberOnly);
        QCOMPARE(DataUtil::isCod(text), cod);
    }

    void fixInterval() {
        QCOMPARE(DataUtil::fixInterval(5, 1.5, 3), 3.0);
        QCOMPARE(DataUtil::fixInterval(0.5, 1.5, 3), 1.5);
        QCOMPARE(DataUtil::fixInterval(2, 1.5, 3), 2.0);
        QCOMPARE(DataUtil::fixInterval(2, 4, 3), 4.0); // lower above upper: the lower bound
        // NaN is unequal to itself, so std::isnan checks that it comes through without being
        // clamped to a bound.
        QVERIFY(std::isnan(DataUtil::fixInterval(std::nan(""), 1, 3)));
    }

    void str2Date_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid = the default
        const QTime midnight(0, 0);
        QTest::newRow("full") << "05/03/2024 14:07:09" << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        QTest::newRow("with milliseconds")
            << "05/03/2024 14:07:09.250" << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250));
        QTest::newRow("eight digits") << "05032024" << QDateTime(QDate(2024, 3, 5), midnight);
        QTest::newRow("six digits") << "050324" << QDateTime(QDate(2024, 3, 5), midnight);
        // Day and month only: the year 2026 comes from the clock that str2Date() installs.
        QTest::newRow("four digits") << "0503" << QDateTime(QDate(2026, 3, 5), midnight);
        QTest::newRow("year first") << "2024-03-05" << QDateTime(QDate(2024, 3, 5), midnight);
        // The month is missing too, so July 2026 is taken from the same clock.
        QTest::newRow("day only") << "15" << QDateTime(QDate(2026, 7, 15), midnight);
        QTest::newRow("blanks around") << "  15/08/2025 " << QDateTime(QDate(2025, 8, 15), midnight);
        // This row and the next fix the turn of the century for two-digit years: 49 becomes 2049
        // and 50 becomes 1950.
        QTest::newRow("two-digit year 49") << "01/01/49" << QDateTime(QDate(2049, 1, 1), midnight);
        QTest::newRow("two-digit year 50") << "01/01/50" << QDateTime(QDate(1950, 1, 1), midnight);
        QTest::newRow("leading zeros are decimal") << "09/08/2024" << QDateTime(QDate(2024, 8, 9), midnight);
        // Day 31 is within the range for a day, so it is accepted and the surplus rolls over: 31
        // April is 1 May. The next row does the same with hour 25, which carries into the next
        // year. Day 32 and month 13 are refused instead.
        QTest::newRow("day past month end") << "31/04/2024" << QDateTime(QDate(2024, 5, 1), midnight);
        QTest::newRow("hour past day end") << "31/12/2024 25:00" << QDateTime(QDate(2025, 1, 1), QTime(1, 0));
        QTest::newRow("day 32") << "32/01/2024" << QDateTime();
        QTest::newRow("month 13") << "01/13/2024" << QDateTime();
        QTest::newRow("year 1499") << "01/01/1499" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("letters") << "ontem" << QDateTime();
        QTest::newRow("trailing non-digit") << "05/03/2024 " "x" << QDateTime();
        // Seven parts, from day to milliseconds, are the maximum; the eighth makes the whole text
        // invalid.
        QTest::newRow("eight parts") << "1/2/2024 1:2:3.4.5" << QDateTime();
        // The first part exceeds even 64 bits and must be refused, not wrapped round to some valid
        // day.
        QTest::newRow("huge part") << "99999999999999999999/01/2024" << QDateTime();
    }
    void str2Date() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        // The server clock says 20 July 2026: the default month and year.
        ManualTimeSource clock(QDateTime(QDate(2026, 7, 20), QTime(12, 0)).toMSecsSinceEpoch());
        TimeSource::setInstance(&clock);
        RemoteDate::reset();
        // No row expects this date, so getting it back can only mean that the default was
        // returned.
        const QDateTime fallback(QDate(1999, 9, 9), QTime(9, 9));
        const QDateTime got = DataUtil::str2Date(text, fallback);
        QCOMPARE(got, expected.isValid() ? expected : fallback);
        TimeSource::setInstance(nullptr);
    }

    void str2DateWithoutTextOrDefault() {
        QVERIFY(!DataUtil::str2Date(QString()).isValid());
        const QDateTime fallback(QDate(2000, 1, 1), QTime(0, 0));
        QCOMPARE(DataUtil::str2Date(QString(), fallback), fallback);
    }

    void formatDate_data() {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        const QDateTime d(QDate(2024, 3, 5), QTime(9, 5, 7));
        QTest::newRow("default") << d << DataUtil::DEFAULT_DATE_FORMAT << "05/03/2024 09:05:07";
        // Minutes are NN because MM is the month; hours are JJ.
        QTest::newRow("hours and minutes") << d << "JJ:NN" << "09:05";
        QTest::newRow("clock") << d << "JJ:NN:SS" << "09:05:07";
        QTest::newRow("other characters copied") << d << "DD de MM, YYYY!" << "05 de 03, 2024!";
        QTest::newRow("invalid date") << QDateTime() << "JJ:NN" << "";
    }
    void formatDate() {
        QFETCH(QDateTime, date);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(DataUtil::formatDate(date, format), expected);
    }

    void remoteDate() {
        ManualTimeSource clock(1700000000000);
        TimeSource::setInstance(&clock);
        RemoteDate::reset();
        // Before any server time: the device's time.
        QCOMPARE(RemoteDate::getDate().toMSecsSinceEpoch(), clock.wallClockMs());

        const qint64 server = 1800000000000;
        // Server time is now 100,000,000,000 ms ahead of the manual clock, and getDate() has to
        // keep running with that clock from here on.
        RemoteDate::setDate(QDateTime::fromMSecsSinceEpoch(server));
        clock.advance(1000);
        QCOMPARE(RemoteDate::getDate().toMSecsSinceEpoch(), server + 1000);

        // Within the default tolerance of 5 s the offset stays; beyond it, it is replaced.
        RemoteDate::setDate(QDateTime::fromMSecsSinceEpoch(server + 1000 + 3000));
        QCOMPARE(RemoteDate::getDate().toMSecsSinceEpoch(), server + 1000);
        RemoteDate::setDate(QDateTime::fromMSecsSinceEpoch(server + 1000 + 6000));
        // The new time is 6000 ms ahead of the running one, which stood at server + 1000, so the
        // result is server + 7000.
        QCOMPARE(RemoteDate::getDate().toMSecsSinceEpoch(), server + 7000);

        // Tolerance 0: every different time replaces it.
        RemoteDate::setDate(QDateTime::fromMSecsSinceEpoch(server + 7000 + 10), 0);
        QCOMPARE(RemoteDate::getDate().toMSecsSinceEpoch(), server + 7010);

        // Invalid dates change nothing; a device clock change does not move server time.
        RemoteDate::setDate(QDateTime());
        QCOMPARE(RemoteDate::getDate().toMSecsSinceEpoch(), server + 7010);
        clock.advance(500);
        QCOMPARE(RemoteDate::getDate().toMSecsSinceEpoch(), server + 7510);
        TimeSource::setInstance(nullptr);
        RemoteDate::reset();
    }
};

QTEST_GUILESS_MAIN(TestDataUtil)
#include "tst_datautil.moc"
