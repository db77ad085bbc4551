/*
 * Plays viewer on the real client for a set time with faults on, and fails the run when pictures
 * or sound stop, a screen does not come, or memory or descriptors grow too much after the warm-up.
 * run() leads from prepare() through three phases with checkpoints between them to report(), and
 * each phase sends its items through visit(). Meanwhile a one-second timer calls tick(), which
 * watches progress and error banners whenever pace() or waitFor() lets the event loop turn. Both
 * sides meet in m_failures: once fail() has put a reason there, phases, waits and watchers stop,
 * and the exit status follows from it.
 */
#include "SoakDriver.h"

#include "UiFixture.h"
#include "platform/video/VideoStream.h"
#include "platform/video/VideoSurface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>

namespace {
// The longest single wait in pace(), so that a failure or a stall due for arming is noticed soon.
constexpr qint64 SLICE_MS = 250;
constexpr qint64 NAVIGATION_MS = 30000;
// Status modes of both players: Hidden, Connecting, Buffering, Syncing.
constexpr int HIDDEN = 0;
constexpr int BUFFERING = 2;

void print(const QString& text) {
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    // Flushed at each call, so that the log is complete up to the last line even when the process
    // ends abruptly.
    std::fflush(stdout);
}

// Every text shown inside an item (a list row's labels).
QString textsIn(QQuickItem* item) {
    // An item without a text property gives an empty string here, so plain layout items add
    // nothing but separators.
    QString texts = item->property("text").toString();
    for (QQuickItem* child : item->childItems())
        texts += QLatin1Char('|') + textsIn(child);
    return texts;
}

QString sampleText(const ProcessSample& sample) {
    return QStringLiteral("rss %1 kB, fds %2 (anonymous %3 kB, files %4 kB, heap in use %5 kB)")
        .arg(sample.rssKb)
        .arg(sample.fds)
        .arg(sample.anonKb)
        .arg(sample.fileKb)
        .arg(sample.heapKb);
}
} // namespace

SoakDriver::SoakDriver(UiFixture& ui, int minutes) : m_ui(ui), m_totalMs(qint64(minutes) * 60000) {
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &SoakDriver::tick);
}

// The names must match the texts on screen, because rowNamed() finds the rows to tap by them.
// Neighbours with the same producer let openProdutora() stay on the page that is already open.
const QList<SoakDriver::Item>& SoakDriver::canais() {
    static const QList<Item> list{
        {"11", "Aurora", "102", "Aurora Aberto", true, false},
        {"12", "Cultura Viva", "103", "Cultura Viva TV", true, false},
        {"12", "Cultura Viva", "104", "Rádio Cultura", true, false},
        {"11", "Aurora", "101", "Aurora Ao Vivo", true, false},
    };
    return list;
}

// Only 202 has the last flag set, so only its visit changes the format halfway.
const QList<SoakDriver::Item>& SoakDriver::midias() {
    static const QList<Item> list{
        {"13", "Boreal", "204", "Maratona de Cinema", false, false},
        {"13", "Boreal", "205", "Festival Completo", false, false},
        {"12", "Cultura Viva", "202", "Concerto de Verão", false, true},
        {"11", "Aurora", "201", "Reportagem Especial", false, false},
    };
    return list;
}

// Everything the later visits play, once.
QList<SoakDriver::Item> SoakDriver::warmUp() {
    return canais() + midias();
}

int SoakDriver::run() {
    m_clock.start();
    m_tick.start();
    // prepare() returns false only after a failure was recorded, so report() gives status 1 here.
    if (!prepare())
        return report();
    checkpoint(QStringLiteral("start"));

    // Warm-up: a third of the run, at most 5 minutes, so that everything the later visits use has
    // been made once.
    const qint64 warmUpMs = qMin(qint64(300000), m_totalMs / 3);
    const QList<Item> first = warmUp();
    // SETTLE_MS is kept back for the checkpoint that follows, and the remaining time is shared
    // evenly among the eight items.
    runPhase(QStringLiteral("warm-up"), first, elapsedMs() + warmUpMs - SETTLE_MS,
             (warmUpMs - SETTLE_MS) / first.size());
    checkpoint(QStringLiteral("after warm-up"));

    const qint64 rest = m_totalMs - elapsedMs() - SETTLE_MS;
    // Aims at three visits in each half of the remaining time, within 30 to 150 s each. With 20
    // minutes left, a third of a half is 200 s, which is cut to 150 s, so there is room for more
    // than three.
    const qint64 visitMs = qBound(qint64(30000), rest / 2 / 3, qint64(150000));
    runPhase(QStringLiteral("live"), canais(), elapsedMs() + rest / 2, visitMs);
    // This phase ends at a fixed point of the run's clock, so an overrun of the live phase
    // shortens it and not the final checkpoint.
    runPhase(QStringLiteral("on-demand"), midias(), m_totalMs - SETTLE_MS, visitMs);
    checkpoint(QStringLiteral("end"));
    return report();
}

bool SoakDriver::prepare() {
    // The three favourites are the producers of canais() and midias(), whose rows openProdutora()
    // looks for on the home screen.
    m_ui.restart({{QStringLiteral("listaProdutorasFavoritos"), QStringList{"11", "12", "13"}}}, FAULTS);
    const auto answer = m_ui.demo().request("POST", QStringLiteral("/admin/content"), CONTENT.toUtf8());
    if (answer.status != 200) {
        fail(QStringLiteral("the demo service refused the content settings (%1): %2")
                 .arg(answer.status)
                 .arg(QString::fromUtf8(answer.body)));
        return false;
    }
    print(QStringLiteral("faults: %1; armed every %2 s: %3; content: %4")
              .arg(FAULTS)
              .arg(REARM_STALL_MS / 1000)
              .arg(STALL, CONTENT));
    // The widths are those of printSample(), so that the columns line up with the heading.
    print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9  %10")
              .arg("time_s", 7)
              .arg("rss_kb", 8)
              .arg("anon_kb", 8)
              .arg("file_kb", 8)
              .arg("heap_kb", 8)
              .arg("fds", 4)
              .arg("stalls", 6)
              .arg("reconnects", 10)
              .arg("errors", 6)
              .arg("phase"));
    if (!m_ui.waitForPage(QStringLiteral("MainView"), NAVIGATION_MS) || !m_ui.waitIdle()) {
        fail(QStringLiteral("the home screen did not come"));
        return false;
    }
    return pace(SETTLE_MS / 3);
}

// Goes round the items until untilMs, which is a time on the run's clock and not a length. The
// last visit is cut to the time left, and with less than 10 s left no visit is started.
void SoakDriver::runPhase(const QString& name, const QList<Item>& items, qint64 untilMs, qint64 visitMs) {
    m_phase = name;
    for (qsizetype i = 0; m_failures.isEmpty(); ++i) {
        const qint64 left = untilMs - elapsedMs();
        if (left < 10000)
            break;
        visit(items.at(i % items.size()), qMin(visitMs, left));
    }
}

// Producer page, a tap on the row, the player screen for forMs, back to the producer page.
void SoakDriver::visit(const Item& item, qint64 forMs) {
    if (!m_failures.isEmpty())
        return;
    const QString phase = m_phase;
    // During the visit the phase reads, for example, "live:102", so that samples and hang messages
    // name the item being played.
    m_phase = phase + QLatin1Char(':') + item.code;
    if (openProdutora(item) && openPlayer(item)) {
        ++m_visits;
        const qint64 start = elapsedMs();
        if (item.canal)
            pace(forMs);
        else
            watchMidia(player(), start, forMs, item.formatChange);
        // The order matters: printVisit() reads the counts through m_watchedPlayer, takeCounts()
        // adds them to the totals and clears that pointer, and both need the player that
        // leavePlayer() is about to close.
        printVisit(item, elapsedMs() - start);
        takeCounts();
        leavePlayer();
    }
    m_phase = phase;
}

bool SoakDriver::openProdutora(const Item& item) {
    // A producer page that already shows the row is used as it stands; otherwise the way goes
    // through the home screen.
    if (m_ui.pageName() == QLatin1String("CanalMidia") && rowNamed(item.nome))
        return true;
    backToHome();
    QQuickItem* row = nullptr;
    // The condition stores the row it found, so the tap below goes to the item that the last check
    // saw.
    if (!waitFor([&] { return (row = rowNamed(item.produtoraNome)) != nullptr; }, NAVIGATION_MS)) {
        fail(QStringLiteral("the home screen shows no row for %1 (on %2)")
                 .arg(item.produtoraNome, m_ui.pageName()));
        return false;
    }
    m_ui.tap(row);
    if (!m_ui.waitForPage(QStringLiteral("CanalMidia"), NAVIGATION_MS) || !m_ui.waitIdle(NAVIGATION_MS) ||
        !waitFor([&] { return rowNamed(item.nome) != nullptr; }, NAVIGATION_MS)) {
        fail(QStringLiteral("the producer page of %1 did not show %2").arg(item.produtora, item.nome));
        return false;
    }
    return true;
}

bool SoakDriver::openPlayer(const Item& item) {
    // The left part of a row plays; its right part opens the information screen.
    m_ui.tap(rowNamed(item.nome), 0.3);
    // The page can be up before its controller has a player, so both are waited for.
    if (!m_ui.waitForPage(QStringLiteral("Player"), NAVIGATION_MS) ||
        !waitFor([&] { return player() != nullptr; }, NAVIGATION_MS)) {
        fail(QStringLiteral("the player screen did not come for %1 (on %2)").arg(item.code, m_ui.pageName()));
        return false;
    }
    m_watchedPlayer = player();
    // Connecting by name works on a plain QObject pointer, so that one slot serves the live and
    // the on-demand player.
    connect(m_watchedPlayer, SIGNAL(infoChanged()), this, SLOT(playerInfoChanged()));
    m_lastInfo.clear();
    m_played = false;
    m_visitPictures = 0;
    m_visitSound = 0;
    // From here watchProgress() measures silence. The time of the last progress starts afresh with
    // it, or the time spent on other pages would count towards a hang.
    m_wanted = true;
    m_lastProgressMs = elapsedMs();
    return true;
}

// By the back control or by the back key, in turn.
bool SoakDriver::leavePlayer() {
    // Cleared before leaving, so that the wait for the producer page is not taken for a hang.
    m_wanted = false;
    m_leaveByKey = !m_leaveByKey;
    // The key is also the way out when the bars, and with them the back control, cannot be brought
    // up.
    if (m_leaveByKey || !showBars())
        m_ui.key(Qt::Key_Escape);
    else
        m_ui.tap(m_ui.item(QStringLiteral("vg_voltar")));
    if (!m_ui.waitForPage(QStringLiteral("CanalMidia"), NAVIGATION_MS)) {
        fail(QStringLiteral("leaving the player did not bring the producer page back (on %1)")
                 .arg(m_ui.pageName()));
        return false;
    }
    m_watchedPlayer = nullptr;
    return true;
}

void SoakDriver::watchMidia(QObject* midia, qint64 visitStartMs, qint64 forMs, bool formatChange) {
    qint64 nextSeek = visitStartMs + SEEK_EVERY_MS;
    // Starts as true for an item without a format change, which switches that branch off.
    bool formatChanged = !formatChange;
    while (m_failures.isEmpty() && elapsedMs() - visitStartMs < forMs) {
        // Each round lasts about a second (4 * 250 ms) and does at most one of the three actions
        // below.
        if (!pace(SLICE_MS * 4) || !player())
            return;
        if (!formatChanged && elapsedMs() - visitStartMs >= forMs / 2) {
            changeFormat(midia);
            // Set whether or not the change succeeded: it is tried once in a visit.
            formatChanged = true;
        } else if (elapsedMs() >= nextSeek) {
            seekBySlider(midia);
            // Counted from the end of the seek, so the time that showing the bars took does not
            // bring the next one closer.
            nextSeek = elapsedMs() + SEEK_EVERY_MS;
        } else {
            playAgainIfStopped(midia);
        }
    }
}

// A tap on the slider's track somewhere between its ends.
void SoakDriver::seekBySlider(QObject* midia) {
    if (!midia->property("hs_time_enabled").toBool() || !showBars())
        return;
    // generateDouble() lies in [0, 1), so the tap falls between 0.05 and 0.90 of the width and
    // stays off both ends.
    const double at = 0.05 + 0.85 * m_random.generateDouble();
    // Set before the tap, so that buffering brought on by the seek is not counted as a stall for
    // the next 5 s.
    m_lastSeekMs = elapsedMs();
    m_ui.tap(m_ui.item(QStringLiteral("hs_time")), at, 0.5);
    ++m_seeks;
}

// The format list opened and its other row chosen, as a viewer does it.
void SoakDriver::changeFormat(QObject* midia) {
    if (!midia->property("dl_formato_enabled").toBool() ||
        midia->property("dl_formato").toStringList().size() < 2 || !showBars())
        return;
    QQuickItem* list = m_ui.item(QStringLiteral("dl_formato"));
    m_ui.tap(list);
    QObject* popup = list ? list->property("popup").value<QObject*>() : nullptr;
    if (!popup || !waitFor([&] { return popup->property("opened").toBool(); }, 5000))
        return;
    // The rows belong to the item inside the popup's loader, which may not exist yet when the
    // popup reports itself open.
    auto* loader = popup->property("contentItem").value<QQuickItem*>();
    QQuickItem* rows = nullptr;
    waitFor(
        [&] { return (rows = loader ? loader->property("item").value<QQuickItem*>() : nullptr) != nullptr; },
        5000);
    // Switches between the first two formats: index 0 gives 1, and 1 gives 0.
    const int other = 1 - midia->property("formatoIndex").toInt();
    QQuickItem* row = nullptr;
    // The view's method is called by name, and row stays null when the view has no item for that
    // index.
    if (rows)
        QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, other));
    if (!row)
        return;
    // As with a seek, the buffering that follows the change is not to count as a stall.
    m_lastSeekMs = elapsedMs();
    m_ui.tap(row);
    // Counted only once the player itself reports the new format, not for the tap alone.
    if (waitFor([&] { return midia->property("formatoIndex").toInt() == other; }, 5000))
        ++m_formatChanges;
}

// At the end of a medium the play button shows play: the viewer taps it.
void SoakDriver::playAgainIfStopped(QObject* midia) {
    // A seek, a format change or an earlier restart gets 5 s to take effect before the button is
    // tapped.
    if (midia->property("isPlaying").toBool() || !midia->property("bu_conectar_enabled").toBool() ||
        elapsedMs() - m_lastSeekMs < 5000 || !showBars())
        return;
    // Starting again from the beginning gathers a buffer first: no stall.
    m_lastSeekMs = elapsedMs();
    m_ui.tap(m_ui.item(QStringLiteral("bu_conectar")));
    ++m_playAgain;
}

bool SoakDriver::showBars() {
    QQuickItem* background = m_ui.item(QStringLiteral("cv_bg"));
    if (!background)
        return false;
    m_ui.tap(background, 0.5, 0.5);
    return waitFor(
        [&] {
            // The bar counts as shown when its lower edge is inside the window, with half a pixel
            // for rounding. In a window 800 high, a bar 60 high passes at y 740 (800) but not at y
            // 760 (820).
            QQuickItem* bar = m_ui.item(QStringLiteral("vg_controle"));
            return bar && bar->y() + bar->height() <= m_ui.window()->height() + 0.5;
        },
        3000);
}

// By the back key, as far as the home screen.
bool SoakDriver::backToHome() {
    // Up to three presses, since more than one page can lie above the home screen. The page name
    // decides whether it was reached, not the result of the wait.
    for (int i = 0; i < 3 && m_ui.pageName() != QLatin1String("MainView"); ++i) {
        m_ui.key(Qt::Key_Escape);
        m_ui.waitForPage(QStringLiteral("MainView"), 5000);
    }
    return m_ui.pageName() == QLatin1String("MainView");
}

// On the home screen, as at the start, with no player: what the run holds once everything finished is
// given back. Every checkpoint is taken on that one screen, since a producer page holds its own
// pictures (a background of a few megabytes for some, none for others).
void SoakDriver::checkpoint(const QString& name) {
    if (!m_failures.isEmpty())
        return;
    if (!backToHome()) {
        fail(QStringLiteral("the home screen did not come back for the %1 checkpoint (on %2)")
                 .arg(name, m_ui.pageName()));
        return;
    }
    pace(SETTLE_MS);
    // Objects that only unreachable JavaScript values hold are freed when the engine collects, so
    // without this they would be measured as held memory.
    if (QQmlEngine* engine = m_ui.page() ? qmlEngine(m_ui.page()) : nullptr)
        engine->collectGarbage();
    // Objects passed to deleteLater() go only when their event is delivered, so that is forced
    // before the readings.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // The least of a few readings a second apart: a connection closing or a worker ending at that very
    // moment is not held memory.
    ProcessSample least = ProcessSample::trimmed();
    // pace() returns false on a failure, and the least of the readings so far then stands.
    for (int i = 1; i < CHECKPOINT_READINGS && pace(1000); ++i) {
        const ProcessSample reading = ProcessSample::trimmed();
        // Descriptors decide and memory only breaks a tie: 40 descriptors with 300000 kB win over
        // 41 with 290000 kB. Both figures therefore come from the same reading.
        if (reading.fds < least.fds || (reading.fds == least.fds && reading.rssKb < least.rssKb))
            least = reading;
    }
    const Checkpoint point{name, elapsedMs(), least};
    m_checkpoints.append(point);
    print(QStringLiteral("  anonymous memory: %1").arg(ProcessSample::anonymousByKind()));
    keepMemoryMap(name);
    print(QStringLiteral("  descriptors: %1").arg(ProcessSample::descriptorsByKind()));
    print(QStringLiteral("checkpoint %1 at %2 s (%3, no player, heap trimmed): %4")
              .arg(name)
              .arg(point.atMs / 1000)
              .arg(m_ui.pageName(), sampleText(point.sample)));
}

// With MRV_SOAK_MAPS=FOLDER, each checkpoint's memory map is kept there (FOLDER/<checkpoint>.smaps), so
// that growth can be traced to the mappings that grew.
void SoakDriver::keepMemoryMap(const QString& name) {
    const QString folder = qEnvironmentVariable("MRV_SOAK_MAPS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QFile map(QStringLiteral("/proc/self/smaps"));
    QFile copy(folder + QLatin1Char('/') + name + QStringLiteral(".smaps"));
    // When either file does not open, the copy is left out and the run goes on: the map is an aid,
    // not part of the verdict.
    if (map.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly))
        copy.write(map.readAll());
}

// Lets the event loop turn for ms, arming the stall in between when it is due. It returns false
// once a failure is recorded, even by tick() during the wait, so callers also use it to learn
// whether the run goes on.
bool SoakDriver::pace(qint64 ms) {
    const qint64 until = elapsedMs() + ms;
    while (m_failures.isEmpty() && elapsedMs() < until) {
        rearmStall();
        // The last slice is only what remains: 600 ms are waited as about 250, 250 and 100.
        QTest::qWait(int(qMin(SLICE_MS, until - elapsedMs())));
    }
    return m_failures.isEmpty();
}

// The condition is tried before the time limit and the failures, so one that already holds gives
// true at once; after that it is tried about every 20 ms.
bool SoakDriver::waitFor(const std::function<bool()>& condition, qint64 timeoutMs) {
    const qint64 until = elapsedMs() + timeoutMs;
    while (!condition()) {
        if (elapsedMs() >= until || !m_failures.isEmpty())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A stall's pieces are taken by whichever player asks first; arm it again every few minutes.
void SoakDriver::rearmStall() {
    if (elapsedMs() < m_nextStallMs)
        return;
    // Moved on before the request, so that a refused one is not repeated at every slice but only
    // after another REARM_STALL_MS.
    m_nextStallMs = elapsedMs() + REARM_STALL_MS;
    if (m_ui.demo().request("POST", QStringLiteral("/admin/faults?merge=true"), STALL.toUtf8()).status == 200)
        ++m_stallsArmed;
    else
        print(QStringLiteral("note: the stall could not be armed"));
}

void SoakDriver::tick() {
    if (!m_failures.isEmpty())
        return;
    watchProgress();
    watchBanner();
    if (elapsedMs() >= m_nextSampleMs) {
        // Moves by a fixed step and not from the present time, so a late sample does not shift
        // those after it. After a long delay, each tick prints one until the schedule is caught
        // up.
        m_nextSampleMs += SAMPLE_MS;
        printSample();
    }
}

// A picture drawn, or for sound only a block played, counts as the viewing going on.
void SoakDriver::watchProgress() {
    if (!m_wanted)
        return;
    auto* surface = qobject_cast<VideoSurface*>(m_ui.item(QStringLiteral("videoSurface")));
    if (surface != m_surface) {
        // Another surface has a count of its own, so its present figure becomes the base; a
        // difference across two surfaces would mean nothing.
        m_surface = surface;
        m_surfacePictures = surface ? surface->picturesDrawn() : 0;
    } else if (surface && surface->picturesDrawn() > m_surfacePictures) {
        m_visitPictures += surface->picturesDrawn() - m_surfacePictures;
        m_surfacePictures = surface->picturesDrawn();
        m_lastProgressMs = elapsedMs();
        m_played = true;
    }
    QObject* current = player();
    auto* stream = current ? current->property("stream").value<VideoStream*>() : nullptr;
    if (stream != m_stream) {
        // The sound count is based anew in the same way whenever the player has a different
        // stream.
        m_stream = stream;
        m_streamSound = stream ? stream->soundBlocksPlayed() : 0;
    } else if (stream && !current->property("hasVideo").toBool() &&
               stream->soundBlocksPlayed() > m_streamSound) {
        // Reached only when the player has no video: sound that goes on under a frozen picture is
        // no progress.
        m_visitSound += stream->soundBlocksPlayed() - m_streamSound;
        m_streamSound = stream->soundBlocksPlayed();
        m_lastProgressMs = elapsedMs();
        m_played = true;
    }
    // Connecting, buffering and reconnecting do not reset this time, so HANG_MS also limits how
    // long a fault may keep the viewer waiting.
    if (elapsedMs() - m_lastProgressMs > HANG_MS)
        fail(QStringLiteral("hang: no picture or sound for %1 s on %2 (status \"%3\")")
                 .arg((elapsedMs() - m_lastProgressMs) / 1000)
                 .arg(m_phase,
                      current ? current->property("lb_info").toString() : QStringLiteral("no player")));
}

// The screens' error banners, counted once per text shown.
void SoakDriver::watchBanner() {
    QObject* ctl = controller();
    const QString banner = ctl ? ctl->property("lb_error").toString() : QString();
    if (!banner.isEmpty() && banner != m_lastBanner)
        ++m_errorsShown[m_ui.pageName() + QStringLiteral(": ") + banner];
    // The empty text is kept too, so a banner that went away and came back with the same words
    // counts again.
    m_lastBanner = banner;
}

void SoakDriver::playerInfoChanged() {
    QObject* watched = m_watchedPlayer;
    // Only the player of the present visit counts; once takeCounts() has cleared the pointer,
    // nothing more is taken.
    if (!watched || sender() != watched)
        return;
    const QString info = watched->property("lb_info").toString();
    const int mode = watched->property("loadingMode").toInt();
    // A text with no ring is a message to the viewer, not a progress status.
    if (!info.isEmpty() && mode == HIDDEN && info != m_lastInfo)
        ++m_errorsShown[QStringLiteral("Player: ") +
                        QString(info).replace(QLatin1Char('\n'), QLatin1Char(' '))];
    // The live player counts its own stalls; the on-demand one's are a return to buffering after its
    // pictures came that no seek, format change or new start of ours explains.
    if (mode == BUFFERING && m_played && !watched->property("stalls").isValid() &&
        elapsedMs() - m_lastSeekMs > 5000 && info != m_lastInfo)
        ++m_midiaStalls;
    // Both counts above need a changed text, so a signal repeated with the same text adds nothing.
    m_lastInfo = info;
}

void SoakDriver::printSample() {
    // Taken without trimming, so free pages that the heap still keeps are included and the figure
    // can lie above that of a checkpoint.
    const ProcessSample sample = ProcessSample::now();
    print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9  %10")
              .arg(elapsedMs() / 1000, 7)
              .arg(sample.rssKb, 8)
              .arg(sample.anonKb, 8)
              .arg(sample.fileKb, 8)
              .arg(sample.heapKb, 8)
              .arg(sample.fds, 4)
              .arg(liveStalls() + m_midiaStalls, 6)
              .arg(liveReconnects(), 10)
              .arg(
                  [this] {
                      int errors = 0;
                      for (int count : m_errorsShown)
                          errors += count;
                      return errors;
                  }(),
                  6)
              .arg(m_wanted ? m_phase : m_phase + QStringLiteral(" (no player)")));
}

void SoakDriver::printVisit(const Item& item, qint64 ms) {
    QObject* watched = m_watchedPlayer;
    const QString status = watched ? watched->property("lb_info").toString() : QString();
    // A property that the player lacks reads as 0, so an on-demand visit shows no stalls here;
    // those are counted in m_midiaStalls.
    print(QStringLiteral(
              "visit %1 %2: %3 s, pictures %4, sound blocks %5, stalls %6, reconnects %7, status \"%8\"")
              .arg(item.canal ? QStringLiteral("canal") : QStringLiteral("midia"), item.code)
              .arg(ms / 1000)
              .arg(m_visitPictures)
              .arg(m_visitSound)
              .arg(watched ? watched->property("stalls").toInt() : 0)
              .arg(watched ? watched->property("reconnects").toInt() : 0)
              .arg(QString(status).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    // A whole visit without a picture or sound is a hang however short the visit.
    if (ms >= 15000 && m_visitPictures == 0 && m_visitSound == 0)
        fail(QStringLiteral("hang: no picture or sound during the whole visit of %1 (%2 s)")
                 .arg(item.code)
                 .arg(ms / 1000));
}

// Records the reason and returns to the caller, which has to stop by itself; the same text is
// recorded and printed once.
void SoakDriver::fail(const QString& why) {
    if (m_failures.contains(why))
        return;
    m_failures.append(why);
    print(QStringLiteral("FAIL %1").arg(why));
}

int SoakDriver::report() {
    // Stopped first, so that no watcher changes the counts or adds a failure while they are
    // printed.
    m_tick.stop();
    takeCounts();
    print(QStringLiteral("curve:"));
    for (const Checkpoint& point : m_checkpoints)
        print(QStringLiteral("  %1 (%2 s): %3")
                  .arg(point.name, 14)
                  .arg(point.atMs / 1000, 5)
                  .arg(sampleText(point.sample)));
    const auto at = [this](const QString& name) -> const Checkpoint* {
        // The pointer leads into m_checkpoints and stays valid because nothing is appended to it
        // from here on.
        for (const Checkpoint& point : m_checkpoints)
            if (point.name == name)
                return &point;
        return nullptr;
    };
    // The names have to be spelled as run() passes them to checkpoint(), or the comparison is not
    // made.
    const Checkpoint* warm = at(QStringLiteral("after warm-up"));
    const Checkpoint* end = at(QStringLiteral("end"));
    if (warm && end) {
        // Measured from the warm-up, by when each item has had its turn to fill caches and load
        // code. From 310000 to 325000 kB is a growth of 15000 kB; a growth equal to the limit
        // still passes.
        const qint64 rssGrowth = end->sample.rssKb - warm->sample.rssKb;
        const int fdGrowth = end->sample.fds - warm->sample.fds;
        print(QStringLiteral("growth after warm-up: rss %1 kB (limit %2), fds %3 (limit %4)")
                  .arg(rssGrowth)
                  .arg(GROWTH_LIMIT_KB)
                  .arg(fdGrowth)
                  .arg(GROWTH_LIMIT_FDS));
        print(QStringLiteral("  of which anonymous %1 kB (heap in use %2 kB), files %3 kB")
                  .arg(end->sample.anonKb - warm->sample.anonKb)
                  .arg(end->sample.heapKb - warm->sample.heapKb)
                  .arg(end->sample.fileKb - warm->sample.fileKb));
        if (rssGrowth > GROWTH_LIMIT_KB)
            fail(QStringLiteral("resident memory grew by %1 kB after the warm-up").arg(rssGrowth));
        if (fdGrowth > GROWTH_LIMIT_FDS)
            fail(QStringLiteral("open descriptors grew by %1 after the warm-up").arg(fdGrowth));
    } else if (m_failures.isEmpty()) {
        // Added only when nothing else failed, so that it does not follow the real reason for an
        // early end.
        fail(QStringLiteral("the run ended before its checkpoints"));
    }
    int errors = 0;
    for (int count : m_errorsShown)
        errors += count;
    print(QStringLiteral(
              "counts: visits %1, stalls %2 (live %3, on-demand %4), reconnects %5, errors shown %6, "
              "seeks %7, format changes %8, played again %9, stalls armed %10")
              .arg(m_visits)
              .arg(m_stalls + m_midiaStalls)
              .arg(m_stalls)
              .arg(m_midiaStalls)
              .arg(m_reconnects)
              .arg(errors)
              .arg(m_seeks)
              .arg(m_formatChanges)
              .arg(m_playAgain)
              .arg(m_stallsArmed));
    for (auto it = m_errorsShown.begin(); it != m_errorsShown.end(); ++it)
        print(QStringLiteral("  shown %1x: %2").arg(it.value()).arg(it.key()));
    print(m_failures.isEmpty()
              ? QStringLiteral("result: PASS")
              : QStringLiteral("result: FAIL (%1)").arg(m_failures.join(QStringLiteral("; "))));
    return m_failures.isEmpty() ? 0 : 1;
}

QQuickItem* SoakDriver::rowNamed(const QString& text) const {
    // Tries the first 30 rows, passing over missing ones, and takes the first whose texts contain
    // the words. A name that is part of an earlier row's text would therefore find that row.
    for (int i = 0; i < 30; ++i)
        if (QQuickItem* row = m_ui.row(i); row && textsIn(row).contains(text))
            return row;
    return nullptr;
}

QObject* SoakDriver::controller() const {
    QQuickItem* page = m_ui.page();
    return page ? page->property("controller").value<QObject*>() : nullptr;
}

QObject* SoakDriver::player() const {
    QObject* ctl = controller();
    // Null means either that another page is showing or that the player page has no player yet, so
    // callers can wait on it.
    return m_ui.pageName() == QLatin1String("Player") && ctl ? ctl->property("videoPlayer").value<QObject*>()
                                                             : nullptr;
}

int SoakDriver::liveStalls() const {
    QObject* watched = m_watchedPlayer;
    // m_stalls holds the visits already closed, and the present player's own count comes on top
    // until takeCounts() moves it over.
    return m_stalls + (watched ? watched->property("stalls").toInt() : 0);
}

int SoakDriver::liveReconnects() const {
    QObject* watched = m_watchedPlayer;
    return m_reconnects + (watched ? watched->property("reconnects").toInt() : 0);
}

// A player's own counts, taken before it goes.
void SoakDriver::takeCounts() {
    QObject* watched = m_watchedPlayer;
    if (!watched)
        return;
    m_stalls += watched->property("stalls").toInt();
    m_reconnects += watched->property("reconnects").toInt();
    // Disconnecting and clearing the pointer end the watch, so a second call adds nothing and no
    // count is taken twice.
    disconnect(watched, nullptr, this, nullptr);
    m_watchedPlayer = nullptr;
}
