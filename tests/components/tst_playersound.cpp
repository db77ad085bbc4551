// The viewer's sound level and mute as the settings store keeps them, the pointer that hides over a
// playing picture, and the display that counts as a phone's: each without a window, in fake time.
#include "components/PlayerVolume.h"
#include "components/PointerIdle.h"
#include "platform/device/Device.h"
#include "platform/time/ManualTimeSource.h"
#include "util/DadosLocais.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {
bool near(double a, double b) {
    return std::abs(a - b) < 1e-9;
}
} // namespace

class TestPlayerSound : public QObject {
    Q_OBJECT
    QTemporaryDir m_store;
    PlayerVolume* volume() { return PlayerVolume::instance(); }

private slots:
    void init() {
        DadosLocais::setDirectory(m_store.path());
        QFile::remove(DadosLocais::filePath());
        DadosLocais::close();
    }

    // What an older client, a hand-edited file or nothing at all left under the keys.
    void storedLevelRead_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("level");
        QTest::newRow("nothing stored") << QString() << 1.0;
        QTest::newRow("a level") << "0.35" << 0.35;
        QTest::newRow("silence") << "0" << 0.0;
        QTest::newRow("above the range") << "7" << 1.0;
        QTest::newRow("below the range") << "-0.5" << 0.0;
        QTest::newRow("not a number") << "alto" << 1.0;
        QTest::newRow("not finite") << "nan" << 1.0;
        QTest::newRow("infinite") << "inf" << 1.0;
    }
    void storedLevelRead() {
        QFETCH(QString, stored);
        QFETCH(double, level);
        DadosLocais::gravar(PlayerVolume::KEY_LEVEL, stored);
        QVERIFY2(near(volume()->level(), level), qPrintable(QString::number(volume()->level())));
        QVERIFY(!volume()->muted());
    }

    // A level set is brought into the range and to whole steps, stored, and read again after a restart.
    void levelSetIsClampedAndKept_data() {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("kept");
        QTest::newRow("in range") << 0.4 << 0.4;
        QTest::newRow("between steps") << 0.43 << 0.45;
        QTest::newRow("above") << 1.8 << 1.0;
        QTest::newRow("below") << -3.0 << 0.0;
        QTest::newRow("not a number") << std::nan("") << 0.0;
    }
    void levelSetIsClampedAndKept() {
        QFETCH(double, asked);
        QFETCH(double, kept);
        volume()->setLevel(asked);
        QVERIFY(near(volume()->level(), kept));
        DadosLocais::close(); // as a restart would
        QVERIFY(near(volume()->level(), kept));
        QVERIFY(
            near(PlayerVolume::parseLevel(DadosLocais::retornar(PlayerVolume::KEY_LEVEL).toString()), kept));
    }

    // Steps and the wheel stop at the ends; the wheel's parts of a notch add up; mute keeps the level,
    // and a level set unmutes.
    void stepsWheelAndMute() {
        QSignalSpy changed(volume(), &PlayerVolume::changed);
        volume()->step(3);
        QVERIFY(near(volume()->level(), 1.0));
        QCOMPARE(changed.size(), 0); // already at the top: nothing changed, nothing written
        volume()->step(-2);
        QVERIFY(near(volume()->level(), 0.9));
        volume()->wheel(-60);
        QVERIFY(near(volume()->level(), 0.9));
        volume()->wheel(-60);
        QVERIFY(near(volume()->level(), 0.85));
        volume()->wheel(2 * PlayerVolume::WHEEL_NOTCH);
        QVERIFY(near(volume()->level(), 0.95));
        for (int i = 0; i < 30; ++i)
            volume()->step(-1);
        QVERIFY(near(volume()->level(), 0.0));

        volume()->setLevel(0.6);
        volume()->toggleMute();
        QVERIFY(volume()->muted());
        QVERIFY(near(volume()->audible(), 0.0));
        QVERIFY(near(volume()->level(), 0.6));
        DadosLocais::close();
        QVERIFY(volume()->muted());
        QCOMPARE(DadosLocais::retornar(PlayerVolume::KEY_MUTED).toString(), QStringLiteral("true"));
        volume()->step(1);
        QVERIFY(!volume()->muted());
        QVERIFY(near(volume()->audible(), 0.65));
    }

    // Hidden HIDE_MS after the last move, only while playing; shown at once on a move; while paused it
    // waits, and hides once playback goes on; stopped, it shows and stays.
    void pointerHidesWhilePlaying() {
        ManualTimeSource clock;
        TimeSource::setInstance(&clock);
        bool playing = true;
        {
            PointerIdle pointer([&playing] { return playing; });
            pointer.moved();
            clock.advance(PointerIdle::HIDE_MS - 1);
            QVERIFY(!pointer.hidden());
            clock.advance(1);
            QVERIFY(pointer.hidden());
            pointer.moved();
            QVERIFY(!pointer.hidden());
            clock.advance(PointerIdle::HIDE_MS / 2);
            pointer.moved(); // a move starts the wait again
            clock.advance(PointerIdle::HIDE_MS - 1);
            QVERIFY(!pointer.hidden());
            clock.advance(1);
            QVERIFY(pointer.hidden());

            pointer.moved();
            playing = false;
            clock.advance(3 * PointerIdle::HIDE_MS);
            QVERIFY(!pointer.hidden());
            playing = true;
            clock.advance(PointerIdle::HIDE_MS);
            QVERIFY(pointer.hidden());

            pointer.stop();
            QVERIFY(!pointer.hidden());
            clock.advance(10 * PointerIdle::HIDE_MS);
            QVERIFY(!pointer.hidden());
        }
        TimeSource::setInstance(nullptr);
    }

    // The one choice between a phone's display and a desktop's: the shorter side, either way round.
    void phoneSizedDisplay_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("phone");
        QTest::newRow("phone portrait") << QSize(412, 915) << true;
        QTest::newRow("phone landscape") << QSize(915, 412) << true;
        QTest::newRow("the phone the window plays") << QSize(480, 800) << true;
        QTest::newRow("just below") << QSize(599, 1000) << true;
        QTest::newRow("small tablet") << QSize(600, 960) << false;
        QTest::newRow("laptop") << QSize(1280, 800) << false;
        QTest::newRow("monitor") << QSize(1920, 1080) << false;
        QTest::newRow("no display") << QSize() << false;
    }
    void phoneSizedDisplay() {
        QFETCH(QSize, screen);
        QFETCH(bool, phone);
        QCOMPARE(Device::isPhoneSized(screen), phone);
        Device device;
        device.setScreenSizeOverride(screen.isValid() ? screen : QSize(1, 1));
        QCOMPARE(device.phoneSized(), screen.isValid() ? phone : true);
    }
};

QTEST_GUILESS_MAIN(TestPlayerSound)
#include "tst_playersound.moc"
