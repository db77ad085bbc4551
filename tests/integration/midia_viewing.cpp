/*
 * Drives a headless on-demand player against a demo process and measures what it shows.
 * Constructing a viewing points the backend address at the demo and counts the pictures of each
 * stream the player takes up. Waiting is done by turning the event loop, so playback goes on in
 * the meantime, and the checks compare picture counts or player state over such waits.
 */
#include "midia_viewing.h"

#include "framework/util/FileAddress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <cmath>

QString onEveryContentServer(const QString& fault) {
    QStringList items;
    for (const char* server : {"srv1", "srv2", "srv3"})
        items << QStringLiteral("%1.%2").arg(QLatin1String(server), fault);
    return items.join(QLatin1Char(';'));
}

void MidiaDemoCase::initTestCase() {
    m_demo = std::make_unique<ContentDemo>();
    QVERIFY2(m_demo->isRunning(), qPrintable(m_demo->error()));
}

MidiaViewing::MidiaViewing(ContentDemo& demo) : m_player(std::make_unique<PlayerMidia>()) {
    // This address is shared by the whole process, so the viewing built last decides where backend
    // calls go.
    FileAddress::backendUrl = demo.baseUrl() + QStringLiteral("/sistema/backend");
    m_player->setHeadless(true);
    // Connected again for each new stream, so the count runs on across stream changes.
    QObject::connect(m_player.get(), &PlayerMidia::streamChanged, m_player.get(), [this] {
        if (VideoStream* stream = m_player->stream())
            QObject::connect(stream, &VideoStream::framePresented, m_player.get(), [this] { ++m_frames; });
    });
}

MidiaViewing::~MidiaViewing() {
    m_player->kill();
    m_player.reset();
    // The engine's streams go on later turns.
    run(50);
}

void MidiaViewing::start(const QString& cd_midia) {
    m_player->tocaCodigo(cd_midia);
}

bool MidiaViewing::waitFor(const std::function<bool()>& pred, int ms) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the first wait, so one that already holds returns without
    // turning the event loop.
    while (!pred()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

void MidiaViewing::run(int ms) {
    QTest::qWait(ms);
}

bool MidiaViewing::picturesFlow(int ms, int count) {
    const qint64 before = m_frames;
    run(ms);
    return m_frames - before >= count;
}

bool MidiaViewing::resumedAt(double seconds, int ms) {
    const bool resumed = waitFor(
        [&] {
            // For a seek to 60, the position must lie between 57.5 and 64 seconds.
            return m_player->isPlaying() && !m_player->infoVisible() &&
                   m_player->elapsedSeconds() > seconds - 2.5 && m_player->elapsedSeconds() < seconds + 4;
        },
        ms);
    return resumed && picturesFlow(600, 5);
}

qint64 MidiaViewing::residentKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   1234 kB" gives 1234; an absent field gives -1.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}
