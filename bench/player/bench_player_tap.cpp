// From the tap on a channel row of the producer page to the channel's first picture on screen, with the
// real window and QML against merovantv-demo on loopback (run it under Xvfb), against the peer: the
// headless join of `merovantv-tool watch canal` for the same channel and service (the player and the
// engine without a screen). The difference of the medians is what the player screen itself costs:
// the push, the page, the rotation to landscape, the views and the first frame drawn and swapped.
//   bench_player_tap [CHANNEL_ROW] [RUNS]     (row 1 of producer 11 is channel 101)
#include "ui/UiFixture.h"

#include "platform/video/VideoStream.h"
#include "platform/video/VideoSurface.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {
double median(QList<qint64> values) {
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? double(values[n / 2]) : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

QString joined(const QList<qint64>& values) {
    QStringList texts;
    for (qint64 value : values)
        texts.append(QString::number(value));
    return texts.join(QLatin1Char(' '));
}

// One tap: milliseconds until a frame holding the channel's picture was swapped to the screen; -1 when
// none came within 30 seconds.
qint64 tapToPicture(UiFixture& ui, int row) {
    QQuickWindow* window = ui.window();
    bool swappedWithPicture = false;
    QElapsedTimer clock;
    qint64 elapsed = -1;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        auto* surface = qobject_cast<VideoSurface*>(ui.item(QStringLiteral("videoSurface")));
        if (!swappedWithPicture && surface && surface->picturesDrawn() > 0) {
            swappedWithPicture = true;
            elapsed = clock.elapsed();
        }
    });
    clock.start();
    ui.tap(ui.row(row), 0.3);
    if (!QTest::qWaitFor([&] { return swappedWithPicture; }, 30000))
        elapsed = -1;
    QObject::disconnect(connection);
    return elapsed;
}

qint64 headlessJoin(const QString& backend, const QString& channel) {
    QProcess tool;
    tool.start(qEnvironmentVariable("MRV_BIN_DIR") + QStringLiteral("/merovantv-tool"),
               {"watch", "canal", channel, "--backend", backend, "--seconds", "3", "--report"});
    tool.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("join_ms: ")))
            return line.mid(9).toLongLong();
    return -1;
}
} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int row = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1;
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10;
    UiFixture ui;
    if (!ui.start()) {
        std::fprintf(stderr, "bench_player_tap: %s\n", qPrintable(ui.error()));
        return 1;
    }
    ui.restart({{QStringLiteral("listaProdutorasFavoritos"), QStringList{QStringLiteral("11")}}});
    const auto rowShown = [&ui](int index) {
        return QTest::qWaitFor([&] { return ui.row(index) != nullptr; }, 15000);
    };
    if (!rowShown(0)) {
        std::fprintf(stderr, "bench_player_tap: the home screen shows no producer\n");
        return 1;
    }
    ui.tap(ui.row(0));
    if (!ui.waitForPage(QStringLiteral("CanalMidia")) || !ui.waitIdle()) {
        std::fprintf(stderr, "bench_player_tap: the producer page did not open\n");
        return 1;
    }
    if (!rowShown(row)) {
        std::fprintf(stderr, "bench_player_tap: the producer page has no row %d\n", row);
        return 1;
    }
    const QString channel = QStringLiteral("101");

    // One untimed round, so that the demo's media exist and the QML is compiled.
    tapToPicture(ui, row);
    ui.key(Qt::Key_Escape);
    ui.waitForPage(QStringLiteral("CanalMidia"));

    QList<qint64> taps;
    for (int i = 0; i < runs; ++i) {
        if (!rowShown(row))
            break;
        QTest::qWait(300);
        const qint64 ms = tapToPicture(ui, row);
        if (ms >= 0)
            taps.append(ms);
        ui.key(Qt::Key_Escape);
        ui.waitForPage(QStringLiteral("CanalMidia"));
        ui.waitIdle();
    }
    QList<qint64> joins;
    for (int i = 0; i < runs; ++i)
        if (const qint64 ms = headlessJoin(ui.demo().backendUrl(), channel); ms >= 0)
            joins.append(ms);

    const double tap = median(taps);
    const double join = median(joins);
    std::printf("channel %s: tap to first picture on screen, median %.0f ms (%lld runs: %s)\n",
                qPrintable(channel), tap, qlonglong(taps.size()), qPrintable(joined(taps)));
    std::printf("peer: merovantv-tool watch canal %s headless join, median %.0f ms (%lld runs: %s)\n",
                qPrintable(channel), join, qlonglong(joins.size()), qPrintable(joined(joins)));
    std::printf("screen's own cost (tap - join): %.0f ms; ratio tap/join %.2f\n", tap - join,
                join > 0 ? tap / join : 0.0);
    return taps.size() == runs && joins.size() == runs ? 0 : 1;
}
