// The sound path: a stream with sound plays through QAudioSink on a PulseAudio null sink that the test
// starts for itself, its clock following the device. Skipped where PulseAudio is not installed.
#include "NotificationLog.h"
#include "VideoTestMedia.h"
#include "platform/video/VideoConnection.h"
#include "platform/video/VideoStream.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Plays streams through a real sound server that has no hardware behind it. initTestCase starts a
// pulseaudio process with a null sink and points PULSE_SERVER at its socket, which has to happen
// before a stream opens a device. init and cleanup give each test a new connection, stream and
// notification log. The tests append a whole FLV file, mark its end and wait for bufferEmpty,
// checking the clock and the count of sound blocks on the way or at the end.
class TestVideoSound : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_pulse;
    std::unique_ptr<VideoConnection> m_connection;
    std::unique_ptr<VideoStream> m_stream;
    NotificationLog* m_log = nullptr;

    // Returns false when pulseaudio is not found, does not start or opens no socket in time;
    // initTestCase then skips.
    bool startPulse() {
        const QString pulse = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (pulse.isEmpty())
            return false;
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Runtime files and settings go to the temporary directory, which keeps this server apart
        // from one the user may be running.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("HOME"), m_dir.path());
        m_pulse.setProcessEnvironment(env);
        // The server stays in the foreground so that QProcess can stop it, and does not exit while
        // idle between tests. Anonymous access spares the client an authentication cookie.
        m_pulse.start(pulse, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-F",
                              "/dev/null", "--log-level=error", "--load=module-null-sink sink_name=mrv_test",
                              "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket});
        if (!m_pulse.waitForStarted())
            return false;
        // A started process does not yet mean an open socket, so this polls for up to 100 x 50 ms,
        // or five seconds.
        for (int i = 0; i < 100 && !QFile::exists(socket); ++i)
            QTest::qWait(50);
        qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
        return QFile::exists(socket);
    }

    void openStream() {
        m_connection = std::make_unique<VideoConnection>();
        m_connection->connect();
        // The spy begins to listen after connect() has returned, so the signal has to arrive from
        // the event loop for wait() to see it.
        QVERIFY(QSignalSpy(m_connection.get(), &VideoConnection::connected).wait());
        m_stream = std::make_unique<VideoStream>(m_connection.get());
        m_log = new NotificationLog(m_stream.get());
    }

private slots:
    void initTestCase() {
        if (!startPulse())
            QSKIP("no PulseAudio here to play sound on");
    }
    void cleanupTestCase() {
        if (m_pulse.state() != QProcess::NotRunning) {
            // Asks the server to end first and kills it after five seconds without an answer.
            m_pulse.terminate();
            if (!m_pulse.waitForFinished(5000))
                m_pulse.kill();
        }
    }
    void init() { openStream(); }
    // The stream goes first because it was built on a pointer to the connection.
    void cleanup() {
        m_stream.reset();
        m_connection.reset();
    }

    void playsOnTheSoundDevicesClock() {
        const QByteArray file = videotest::flv(videotest::options(2, true, true));
        const videotest::Reference expected = videotest::reference(file);
        // Created before play() so that the signal cannot be missed.
        QSignalSpy empty(m_stream.get(), &VideoStream::bufferEmpty);
        m_stream->setVolume(0.5);
        m_stream->play();
        m_stream->appendBytes(file);
        m_stream->appendAction(VideoStream::AppendAction::EndSequence);
        QVERIFY(empty.wait(20'000));
        QVERIFY(m_stream->hasSoundDevice());
        QCOMPARE(m_log->names, (QStringList{"playStarted", "bufferFull", "videoSizeChanged", "bufferEmpty"}));
        QCOMPARE(m_stream->soundBlocksPlayed(), qint64(expected.audioPackets));
        // Frames may be skipped to keep up with the sound, so presented and skipped are added;
        // sound blocks must match exactly.
        QCOMPARE(m_stream->framesPresented() + m_stream->framesSkipped(), qint64(expected.videoPts.size()));
        // At 25 fps the last frame of two seconds starts at 1.96, so 1.9 leaves a little room.
        QVERIFY(m_stream->time() >= 1.9);
    }

    void pauseHoldsTheSoundAndTheClock() {
        const QByteArray file = videotest::flv(videotest::options(2, true, true));
        QSignalSpy full(m_stream.get(), &VideoStream::bufferFull);
        QSignalSpy empty(m_stream.get(), &VideoStream::bufferEmpty);
        m_stream->play();
        m_stream->appendBytes(file);
        m_stream->appendAction(VideoStream::AppendAction::EndSequence);
        QVERIFY(full.wait());
        // Waits until the clock has really moved, so the pause falls in the middle of the two
        // seconds.
        QTRY_VERIFY(m_stream->time() > 0.3);
        m_stream->pause();
        const double at = m_stream->time();
        const qint64 heard = m_stream->soundBlocksPlayed();
        // 300 ms would be more than seven frames if the clock still ran.
        QTest::qWait(300);
        QCOMPARE(m_stream->time(), at);
        QCOMPARE(m_stream->soundBlocksPlayed(), heard);
        // A pause must not be taken for the end of the stream, even though all data has been
        // appended.
        QCOMPARE(empty.size(), 0);
        m_stream->resume();
        QVERIFY(empty.wait(20'000));
        QVERIFY(m_stream->time() > at);
    }
};

QTEST_GUILESS_MAIN(TestVideoSound)
#include "tst_videosound.moc"
