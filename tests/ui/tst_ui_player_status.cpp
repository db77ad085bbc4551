// What the player screen tells the viewer while they wait or something goes wrong, with the real window
// and QML against merovantv-demo: the ring, "Carregando..." and the chosen item's name from the tap on
// (while the display turns and during a slow lookup); the bars, with the back control, stay while the
// format list is open or an error is shown, so a choice and the way back are never lost; the format
// names show whole; the status reads on the audio-only logo.
#include "PlayerSteps.h"
#include "UiFixture.h"

#include "components/PlayerBase.h"
#include "platform/device/Device.h"
#include "platform/navigation/ScreenStack.h"
#include "platform/video/VideoSurface.h"
#include "tv/player/KeepAlive.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QQuickWindow>
#include <QtTest>

namespace {
const QSize kLandscape(800, 480);

// A screen reader's role and name of an item: 'StaticText "Carregando..."'.
QString readerSays(QQuickItem* item) {
    QAccessibleInterface* node = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    if (!node)
        return QStringLiteral("<none>");
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(node->role())),
             node->text(QAccessible::Name));
}

const auto textOf = &UiFixture::textOf;
const auto shown = &UiFixture::shown;

// The item of that name in the visual tree under root, depth first.
QQuickItem* itemIn(QQuickItem* root, const QString& name) {
    if (!root || root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = itemIn(child, name))
            return found;
    return nullptr;
}

// The width the marks of the fetched pieces cover on a slider's track (0 without one).
qreal markedWidth(QQuickItem* track) {
    qreal width = 0;
    for (QQuickItem* mark : track ? track->childItems() : QList<QQuickItem*>())
        if (mark->objectName() == QLatin1String("bufferMark"))
            width += mark->width();
    return width;
}

// The mean luminance (0..255) of an image's pixels.
double meanLuminance(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return image.isNull() ? 0 : sum / (double(image.width()) * image.height());
}
} // namespace

class TestUiPlayerStatus : public QObject {
    Q_OBJECT
    UiFixture ui;
    PlayerSteps steps{ui};

    // The producer page of produtora; the row is then tapped by the case.
    void producerPage(const QString& produtora, const QString& faults = {}) {
        ui.restart({{QStringLiteral("listaProdutorasFavoritos"), QStringList{produtora}}}, faults);
        QVERIFY(ui.waitForPage("MainView"));
        QVERIFY(ui.waitIdle());
        QTRY_VERIFY(ui.row(0));
        ui.tap(ui.row(0));
        QVERIFY(ui.waitForPage("CanalMidia"));
        QVERIFY(ui.waitIdle());
    }
    void play(const QString& produtora, int row, const QString& faults = {}) {
        producerPage(produtora, faults);
        QTRY_VERIFY(ui.row(row));
        ui.tap(ui.row(row), 0.3);
        QVERIFY2(ui.waitForPage("Player"), qPrintable(ui.pageName()));
        QTRY_VERIFY(steps.player());
    }
    void leave() {
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("CanalMidia"));
    }
    bool barsInPlace() const {
        QQuickItem* controls = ui.item("vg_controle");
        return controls && ui.item("vg_info") && ui.item("vg_info")->y() == 0 &&
               controls->y() + controls->height() == ui.window()->height();
    }
    // Fails when the bars slid away at any moment of the next ms of real time.
    void expectBarsStay(int ms) {
        bool hidden = false;
        const auto watching = connect(steps.player(), SIGNAL(barraVisibleChanged()), this, SLOT(noteBars()));
        m_barsHidden = &hidden;
        QTest::qWait(ms);
        disconnect(watching);
        m_barsHidden = nullptr;
        QVERIFY(!hidden);
        QVERIFY(steps.player()->property("barraVisible").toBool());
        QVERIFY(barsInPlace());
    }
    bool* m_barsHidden = nullptr;

public slots:
    void noteBars() {
        if (m_barsHidden && steps.player() && !steps.player()->property("barraVisible").toBool())
            *m_barsHidden = true;
    }

private slots:
    void initTestCase() { QVERIFY2(ui.start(), qPrintable(ui.error())); }
    void cleanup() { ui.demo().clearFaults(); }

    // The list of medium 202's formats left open past the bars' time: the bars stay under it and the
    // choice made then plays.
    void formatListKeepsTheBars() {
        play(QStringLiteral("12"), 3);
        QObject* midia = steps.player();
        QTRY_VERIFY_WITH_TIMEOUT(midia->property("dl_formato_enabled").toBool(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(midia->property("isPlaying").toBool(), 30000);
        ui.tap(ui.item("cv_bg"));
        QTRY_VERIFY(barsInPlace());
        QQuickItem* list = ui.item("dl_formato");
        ui.tap(list);
        QObject* popup = list->property("popup").value<QObject*>();
        QTRY_VERIFY(popup->property("opened").toBool());
        expectBarsStay(int(PlayerBase::BAR_HIDE_MS) + 1500);
        if (QTest::currentTestFailed())
            return;
        ui.screenshot(QStringLiteral("player-midia-formatos-aberto"));
        auto* rows =
            popup->property("contentItem").value<QQuickItem*>()->property("item").value<QQuickItem*>();
        QVERIFY(rows);
        QQuickItem* second = nullptr;
        QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, second), Q_ARG(int, 1));
        QVERIFY(second);
        ui.tap(second);
        QTRY_COMPARE(midia->property("formatoIndex").toInt(), 1);
        QTRY_VERIFY(!popup->property("visible").toBool());
        leave();
    }

    // An error on the player keeps the bars and the back control, which still leaves.
    void errorKeepsTheBars_data() {
        QTest::addColumn<QString>("produtora");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("faults");
        QTest::addColumn<QString>("text");
        QTest::newRow("viewing limit of channel 105") << "13" << 1 << QString() << KeepAlive::LIMIT_MESSAGE;
        QTest::newRow("drop point unreachable")
            << "11" << 1 << QStringLiteral("backend.action=selectCanalDropPoint;backend.drop=true")
            << QStringLiteral("Falha na comunicação com o servidor.");
    }
    void errorKeepsTheBars() {
        QFETCH(QString, produtora);
        QFETCH(int, row);
        QFETCH(QString, faults);
        QFETCH(QString, text);
        play(produtora, row, faults);
        QTRY_VERIFY_WITH_TIMEOUT(steps.player()->property("lb_info").toString().startsWith(text), 30000);
        QVERIFY(shown(ui.item("lb_info")));
        // A screen reader hears it as an alert, by its text.
        const QString heard = readerSays(ui.item("statusOverlay"));
        QVERIFY2(heard.startsWith(QStringLiteral("AlertMessage \"") + text), qPrintable(heard));
        expectBarsStay(int(PlayerBase::BAR_HIDE_MS) + 1500);
        if (QTest::currentTestFailed())
            return;
        ui.tap(ui.item("vg_voltar"));
        QVERIFY(ui.waitForPage("CanalMidia"));
    }

    // A slow lookup: from the tap on, and already while the display turns, the ring, "Carregando..."
    // and the chosen item's name show, drawn on the screen.
    void waitShowsFromTheTap_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("nome");
        QTest::newRow("channel 101") << 1 << "selectCanal"
                                     << "Aurora Ao Vivo";
        QTest::newRow("medium 201") << 3 << "selectMidia"
                                    << "Reportagem Especial";
    }
    void waitShowsFromTheTap() {
        QFETCH(int, row);
        QFETCH(QString, action);
        QFETCH(QString, nome);
        producerPage(QStringLiteral("11"),
                     QStringLiteral("backend.action=%1;backend.delay=4000").arg(action));
        QTRY_VERIFY(ui.row(row));
        // While the display turns there is no player yet: the screen's own wait shows.
        QStringList whileTurning;
        const auto turning = connect(Device::instance(), &Device::orientationChanged, this, [&] {
            // The player page is not yet the shown one while it activates.
            QQuickItem* waiting = itemIn(ui.window()->contentItem(), QStringLiteral("playerWaiting"));
            auto* shownItem = waiting ? waiting->property("item").value<QQuickItem*>() : nullptr;
            if (!shownItem || !waiting->property("active").toBool())
                return;
            for (const char* name : {"lb_info", "lb_nome"})
                if (auto* label = shownItem->findChild<QQuickItem*>(QLatin1String(name)))
                    whileTurning << label->property("text").toString();
        });
        ui.tap(ui.row(row), 0.3);
        QVERIFY(ui.waitForPage("Player"));
        disconnect(turning);
        QCOMPARE(whileTurning, QStringList({PlayerBase::LOADING, nome}));
        QTRY_VERIFY(steps.player());
        QVERIFY(shown(ui.item("statusOverlay")));
        QCOMPARE(textOf(ui.item("lb_info")), PlayerBase::LOADING);
        QCOMPARE(textOf(ui.item("lb_nome")), nome);
        QCOMPARE(ui.item("loadingBar")->property("mode").toInt(), 1);
        // A screen reader hears the wait as one text, the status and the name.
        QCOMPARE(readerSays(ui.item("statusOverlay")),
                 QStringLiteral("StaticText \"%1: %2\"").arg(PlayerBase::LOADING, nome));
        QVERIFY(!ui.item("playerWaiting")->property("item").value<QObject*>());
        // Drawn: the texts light the middle of an otherwise black screen.
        QQuickItem* overlay = ui.item("statusOverlay");
        const QRectF area = overlay->mapRectToScene(QRectF(0, 0, overlay->width(), overlay->height()));
        const QImage drawn = ui.window()->grabWindow().copy(area.toRect());
        QVERIFY2(meanLuminance(drawn) > 8, qPrintable(QString::number(meanLuminance(drawn))));
        ui.screenshot(QStringLiteral("player-consulta-lenta"));
        leave();
    }

    // Medium 202's format names (and "Automático") fit their list whole at a phone's and a desktop's
    // landscape size.
    void formatNamesShowWhole_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800x480") << kLandscape;
        QTest::newRow("1280x800") << QSize(1280, 800);
    }
    void formatNamesShowWhole() {
        QFETCH(QSize, size);
        play(QStringLiteral("12"), 3);
        QObject* midia = steps.player();
        QTRY_COMPARE_WITH_TIMEOUT(midia->property("dl_formato").toStringList().size(), 3, 30000);
        ui.window()->resize(size);
        QTRY_COMPARE(ui.item("vg_controle")->width(), qreal(size.width()));
        QQuickItem* list = ui.item("dl_formato");
        auto* label = list->property("contentItem").value<QQuickItem*>();
        QVERIFY(label);
        QTRY_COMPARE(textOf(label), midia->property("dl_formato").toStringList().first());
        QVERIFY(!label->property("truncated").toBool());
        const QFontMetricsF metrics(label->property("font").value<QFont>());
        const qreal room = label->width() - label->property("leftPadding").toReal() -
                           label->property("rightPadding").toReal();
        for (const QString& name : midia->property("dl_formato").toStringList())
            QVERIFY2(metrics.horizontalAdvance(name) <= room,
                     qPrintable(QStringLiteral("%1 in %2 px").arg(name).arg(room)));
        // The list keeps within the bar.
        QVERIFY(list->mapToScene(QPointF(list->width(), 0)).x() <= size.width());
        ui.screenshot(QStringLiteral("player-midia-formato-%1").arg(size.width()));
        ui.window()->resize(kLandscape);
        leave();
    }

    // Playing with the bars away, the clock and the marks of the fetched pieces stay as they were, so
    // that only pictures draw the window; shown again, the bars are current at once.
    void hiddenBarsHoldStill_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("clock");
        QTest::newRow("live channel 101") << 1 << "lb_tempo";
        QTest::newRow("medium 201") << 3 << "lb_tempo";
    }
    void hiddenBarsHoldStill() {
        QFETCH(int, row);
        QFETCH(QString, clock);
        play(QStringLiteral("11"), row);
        QTRY_VERIFY_WITH_TIMEOUT(!steps.player()->property("infoVisible").toBool(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!steps.player()->property("barraVisible").toBool(), 15000);
        QTRY_VERIFY(!shown(ui.item("vg_controle")));
        QQuickItem* label = ui.item(clock);
        QSignalSpy clockChanges(label, SIGNAL(textChanged(QString)));
        QVERIFY(clockChanges.isValid());
        QQuickItem* marks = ui.item("gtest");
        const qreal marked = markedWidth(marks);
        int frames = 0;
        const auto counting =
            connect(ui.window(), &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });
        auto* surface = qobject_cast<VideoSurface*>(ui.item("videoSurface"));
        const qint64 pictures = surface->picturesDrawn();
        QTest::qWait(1500);
        disconnect(counting);
        const qint64 drawn = surface->picturesDrawn() - pictures;
        qInfo("%d frames for %lld pictures", frames, drawn);
        QCOMPARE(clockChanges.count(), 0);
        QCOMPARE(markedWidth(marks), marked);
        ui.tap(ui.item("cv_bg"));
        QTRY_VERIFY(clockChanges.count() > 0);
        leave();
    }

    // On the audio-only channel 104 the status sits on a dark plate over the light logo.
    void statusReadsOnTheAudioLogo() {
        play(QStringLiteral("12"), 2,
             QStringLiteral("backend.action=selectCanalDropPoint;backend.delay=4000"));
        QTRY_VERIFY_WITH_TIMEOUT(shown(ui.item("im_centro")), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(ui.item("im_centro")->property("status").toInt(), 1, 15000);
        QVERIFY(shown(ui.item("statusOverlay")));
        QQuickItem* overlay = ui.item("statusOverlay");
        const QRectF area = overlay->mapRectToScene(QRectF(0, 0, overlay->width(), overlay->height()));
        QVERIFY(area.intersects(ui.item("im_centro")
                                    ->mapRectToScene(QRectF(0, 0, ui.item("im_centro")->width(),
                                                            ui.item("im_centro")->height()))));
        const QImage drawn = ui.window()->grabWindow().copy(area.toRect());
        // White and light grey texts on a plate dark enough for them.
        QVERIFY2(meanLuminance(drawn) < 90, qPrintable(QString::number(meanLuminance(drawn))));
        ui.screenshot(QStringLiteral("player-canal-audio-carregando"));
        leave();
    }
};

QTEST_MAIN(TestUiPlayerStatus)
#include "tst_ui_player_status.moc"
