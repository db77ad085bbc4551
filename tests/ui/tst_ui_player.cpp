// The player screen as a person meets it, with the real window and QML against merovantv-demo: a tap
// on a channel or a medium of the producer page opens it full screen in landscape, the status ring
// tells what happens until the picture comes, the bars and the statistics show, back gives the phone
// its portrait again and stops the player; audio-only content plays on under another screen, video
// does not; the on-demand player seeks, pauses, plays again from the start and changes format. Bad
// input ends in a described message or nothing.
#include "PlayerSteps.h"
#include "UiFixture.h"

#include "Brivane.h"
#include "CatalogueRecord.h"
#include "components/PlayerCanal.h"
#include "components/PlayerMidia.h"
#include "platform/device/Device.h"
#include "platform/navigation/ScreenStack.h"
#include "platform/video/VideoStream.h"
#include "util/DadosLocais.h"
#include "views/Player.h"

#include <QQuickWindow>
#include <QtTest>

namespace {
const QSize kPortrait(480, 800);
const QSize kLandscape(800, 480);

const auto textOf = &UiFixture::textOf;
const auto shown = &UiFixture::shown;
} // namespace

class TestUiPlayer : public QObject {
    Q_OBJECT
    UiFixture ui;
    PlayerSteps steps{ui};
    // The status texts the player on screen showed, in order.
    QStringList m_status;
    QPointer<QObject> m_watched;
    Device::Orientation m_orientationAtCreation = Device::Portrait;

    static ScreenStack* stack() { return ScreenStack::instance(); }
    static Device* device() { return Device::instance(); }
    // Every status text of the next player made, from its first.
    void watchStatus() {
        m_status.clear();
        connect(
            stack(), &ScreenStack::topChanged, this,
            [this] {
                QObject* ctl = steps.controller();
                if (ui.pageName() != QLatin1String("Player") || !ctl)
                    return;
                connect(ctl, SIGNAL(videoPlayerChanged()), this, SLOT(followPlayer()), Qt::UniqueConnection);
                followPlayer();
            },
            Qt::QueuedConnection);
    }

    void home(const QStringList& favoritos) {
        ui.restart({{QStringLiteral("listaProdutorasFavoritos"), favoritos}});
        QVERIFY(ui.waitForPage("MainView"));
        QVERIFY(ui.waitIdle());
    }
    // The producer page of the first favourite, then a tap on the left of a row: the player.
    void play(const QString& produtora, int row) {
        home({produtora});
        QTRY_VERIFY(ui.row(0));
        ui.tap(ui.row(0));
        QVERIFY(ui.waitForPage("CanalMidia"));
        QVERIFY(ui.waitIdle());
        QTRY_VERIFY(ui.row(row));
        watchStatus();
        ui.tap(ui.row(row), 0.3);
        QVERIFY2(ui.waitForPage("Player"), qPrintable(ui.pageName()));
        QTRY_VERIFY(steps.player());
    }
    void expectPortraitPhone() {
        QCOMPARE(device()->orientation(), Device::Portrait);
        QVERIFY(!device()->fullScreen());
        QTRY_COMPARE(ui.window()->size(), kPortrait);
    }
    QList<QVariantMap> finalKeepAlives() {
        QList<QVariantMap> found;
        for (const QVariantMap& call : ui.callsOf(QStringLiteral("keepAlive")))
            if (call.value(QStringLiteral("finish")).toString() == QLatin1String("true"))
                found.append(call);
        return found;
    }

public slots:
    void followPlayer() {
        QObject* current =
            steps.controller() ? steps.controller()->property("videoPlayer").value<QObject*>() : nullptr;
        if (!current || current == m_watched)
            return;
        m_watched = current;
        m_orientationAtCreation = device()->orientation();
        connect(current, SIGNAL(infoChanged()), this, SLOT(recordStatus()));
        recordStatus();
    }
    void recordStatus() {
        const QString text = m_watched ? m_watched->property("lb_info").toString() : QString();
        if (m_status.isEmpty() || m_status.last() != text)
            m_status.append(text);
    }

private slots:
    void initTestCase() {
        QVERIFY2(ui.start(), qPrintable(ui.error()));
        QCOMPARE(ui.window()->size(), kPortrait);
    }
    void cleanup() {
        disconnect(stack(), &ScreenStack::topChanged, this, nullptr);
        ui.demo().clearFaults();
    }

    // Channel 101 from the producer page: landscape, "Procurando servidor..." then "Carregando...", the
    // picture, the bars and the statistics; back gives the phone back and the player's last report goes.
    void liveChannelRoad() {
        play(QStringLiteral("11"), 1);
        QVERIFY(qobject_cast<PlayerCanal*>(steps.player()));
        QCOMPARE(m_orientationAtCreation, Device::RotatedRight); // made only once the display turned
        QCOMPARE(device()->orientation(), Device::RotatedRight);
        QVERIFY(device()->fullScreen());
        QTRY_COMPARE(ui.window()->size(), kLandscape);
        QCOMPARE(stack()->names(), QStringList({"MainView", "CanalMidia", "Player"}));
        QVERIFY(steps.waitForPictures());
        const qsizetype searching = m_status.indexOf(PlayerCanal::SEARCHING);
        QVERIFY2(searching >= 0, qPrintable(m_status.join('|')));
        QVERIFY2(m_status.indexOf(PlayerCanal::LOADING, searching) > searching,
                 qPrintable(m_status.join('|')));
        QVERIFY(!shown(ui.item("statusOverlay")));
        QCOMPARE(textOf(ui.item("lb_canal")), QStringLiteral("Aurora Ao Vivo"));
        QCOMPARE(textOf(ui.item("lb_produtora")), QStringLiteral("TV Aurora Notícias"));
        QTRY_VERIFY(textOf(ui.item("lb_tempo")) != PlayerCanal::SEARCHING);
        QTRY_VERIFY(textOf(ui.item("lb_tempo")).contains(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$")));
        // The largest 16:9 rectangle that fits the landscape window: its whole width.
        QQuickItem* video = ui.item("vd_tv");
        QCOMPARE(video->width(), qreal(kLandscape.width()));
        QVERIFY(qAbs(video->height() - kLandscape.width() * 9.0 / 16.0) < 1);
        QVERIFY(steps.showBars());
        QTRY_VERIFY(shown(ui.item("gr_sinal")));
        ui.screenshot(QStringLiteral("player-canal"));

        // A double tap on the information bar shows the statistics, refreshed while shown.
        QQuickItem* info = ui.item("vg_info");
        QTest::mouseDClick(ui.window(), Qt::LeftButton, Qt::NoModifier,
                           info->mapToScene(QPointF(info->width() * 0.7, info->height() / 2)).toPoint());
        QTRY_VERIFY(shown(ui.item("gr_debug")));
        QTRY_VERIFY(textOf(ui.item("lb_debug")).startsWith("Pacotes: "));
        QCOMPARE(textOf(ui.item("lb_debug")).split('\n').size(), 8);
        QCOMPARE(textOf(ui.item("lb_debug")).split('\n').last(), QStringLiteral("Fase: Playing"));
        ui.screenshot(QStringLiteral("player-canal-estatisticas"));

        QPointer<QObject> gone = steps.player();
        QVERIFY(steps.showBars());
        ui.tap(ui.item("vg_voltar"));
        QVERIFY(ui.waitForPage("CanalMidia"));
        QCOMPARE(stack()->names(), QStringList({"MainView", "CanalMidia"}));
        expectPortraitPhone();
        QTRY_VERIFY(gone.isNull());
        QTRY_COMPARE(finalKeepAlives().size(), 1);
        QCOMPARE(finalKeepAlives().first().value("cd_canal").toString(), QStringLiteral("101"));
    }

    // Already in the player's orientation, the player is made at once; leaving turns the phone back.
    void startsInLandscape() {
        home({"11"});
        device()->setOrientation(Device::RotatedRight);
        QTRY_COMPARE(ui.window()->size(), kLandscape);
        Brivane::canalMidiaSelecionado = CatalogueRecord::canal(QDomElement());
        Brivane::canalMidiaSelecionado->set(QStringLiteral("cd_canal"), QStringLiteral("102"));
        watchStatus();
        QVERIFY(stack()->push(QStringLiteral("Player")));
        QVERIFY(ui.waitForPage("Player"));
        QTRY_VERIFY(qobject_cast<PlayerCanal*>(steps.player()));
        QCOMPARE(m_orientationAtCreation, Device::RotatedRight);
        QVERIFY(steps.waitForPictures());
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("MainView"));
        expectPortraitPhone();
    }

    // While the drop point is slow the ring turns under "Carregando...", the picture dimmed.
    void liveChannelConnecting() {
        ui.demo().setFaults("backend.action=selectCanalDropPoint;backend.delay=4000");
        play(QStringLiteral("11"), 1);
        // The lookup's wait shows the same text, the ring in its connecting mode.
        QTRY_COMPARE(ui.item("loadingBar")->property("mode").toInt(), 2);
        QCOMPARE(steps.player()->property("lb_info").toString(), PlayerCanal::LOADING);
        QVERIFY(shown(ui.item("statusOverlay")));
        QCOMPARE(steps.player()->property("fillColor").value<QColor>(), QColor(0x20, 0x20, 0x20));
        QCOMPARE(ui.item("gr_sinal")->property("level").toInt(), -1); // cleared until the first piece
        ui.screenshot(QStringLiteral("player-canal-conectando"));
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("CanalMidia"));
        expectPortraitPhone();
    }

    // Playing with the bars away and a good signal, the window is drawn for the pictures that come (and
    // the clock's second), never by a hidden pulse: the degraded layer pulses only while it draws.
    void liveChannelRedrawsOnlyForPictures() {
        play(QStringLiteral("11"), 1);
        QVERIFY(steps.waitForPictures());
        QTRY_VERIFY_WITH_TIMEOUT(!steps.player()->property("barraVisible").toBool(), 15000);
        QTRY_VERIFY(!shown(ui.item("vg_controle")));
        bool measured = false;
        for (int attempt = 0; attempt < 5 && !measured; ++attempt) {
            int frames = 0;
            const auto counting =
                connect(ui.window(), &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });
            const qint64 pictures = steps.picturesDrawn();
            const bool degraded = steps.player()->property("signalDegraded").toBool();
            QTest::qWait(1000);
            disconnect(counting);
            if (degraded || steps.player()->property("signalDegraded").toBool())
                continue;
            measured = true;
            const qint64 drawn = steps.picturesDrawn() - pictures;
            QVERIFY(drawn > 0);
            QVERIFY2(frames <= drawn + 2,
                     qPrintable(QStringLiteral("%1 frames for %2 pictures").arg(frames).arg(drawn)));
        }
        if (!measured)
            QSKIP("the signal stayed degraded");
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("CanalMidia"));
    }

    // The audio-only channel 104 plays on under the information screen and is the same player after.
    void audioOnlySurvivesCover() {
        play(QStringLiteral("12"), 2);
        QPointer<QObject> audio = steps.player();
        QTRY_VERIFY_WITH_TIMEOUT(!audio->property("hasVideo").toBool(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(steps.stream() && steps.stream()->time() > 0.5, 30000);
        QTRY_VERIFY(shown(ui.item("im_centro")));
        QTRY_COMPARE(ui.item("im_centro")->property("status").toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!audio->property("infoVisible").toBool(), 20000);
        ui.screenshot(QStringLiteral("player-canal-audio"));

        QVERIFY(stack()->push(QStringLiteral("InfoCanal"), {}, ScreenStack::Zoom));
        QVERIFY(ui.waitForPage("InfoCanal"));
        QVERIFY(!audio.isNull());
        VideoStream* playing = audio->property("stream").value<VideoStream*>();
        QVERIFY(playing);
        const double before = playing->time();
        QTRY_VERIFY_WITH_TIMEOUT(playing->time() > before + 1, 10000);

        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("Player"));
        QCOMPARE(steps.player(), audio.data());
        QCOMPARE(stack()->names(), QStringList({"MainView", "CanalMidia", "Player"}));
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("CanalMidia"));
        QTRY_VERIFY(audio.isNull());
        expectPortraitPhone();
        QTRY_COMPARE(finalKeepAlives().size(), 1);
    }

    // The information screen over the audio player plays the channel in a new player screen: the
    // covered player gives way, so that one plays at a time; back through both leaves nothing playing.
    void secondPlayerStopsCoveredAudio() {
        play(QStringLiteral("12"), 2);
        QPointer<QObject> audio = steps.player();
        QTRY_VERIFY_WITH_TIMEOUT(steps.stream() && !audio->property("hasVideo").toBool(), 15000);
        QVERIFY(stack()->push(QStringLiteral("InfoCanal"), {}, ScreenStack::Zoom));
        QVERIFY(ui.waitForPage("InfoCanal"));
        QVERIFY(!audio.isNull());
        QTRY_VERIFY(shown(ui.item("bu_play")));
        ui.tap(ui.item("bu_play"));
        QVERIFY(ui.waitForPage("Player"));
        QTRY_VERIFY(steps.player());
        QTRY_VERIFY(audio.isNull());
        QCOMPARE(stack()->depth(), 5);
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("InfoCanal"));
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("CanalMidia")); // the covered entry, its player gone, pops itself
        QCOMPARE(stack()->names(), QStringList({"MainView", "CanalMidia"}));
        expectPortraitPhone();
    }

    // A video channel covered by another screen is stopped; the player screen pops when it returns.
    void videoChannelStoppedWhenCovered() {
        play(QStringLiteral("11"), 1);
        QPointer<QObject> video = steps.player();
        QVERIFY(steps.waitForPictures());
        QVERIFY(stack()->push(QStringLiteral("InfoCanal"), {}, ScreenStack::Zoom));
        QVERIFY(ui.waitForPage("InfoCanal"));
        QTRY_VERIFY(video.isNull());
        expectPortraitPhone();
        QTRY_COMPARE(finalKeepAlives().size(), 1);
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("CanalMidia"));
        QCOMPARE(stack()->names(), QStringList({"MainView", "CanalMidia"}));
    }

    // Medium 201: it plays with the marks of the pieces fetched on the slider's track, the slider
    // seeks, play pauses, and play at the end starts again from 0.
    void midiaSeeksAndPlaysAgain() {
        play(QStringLiteral("11"), 3);
        QObject* midia = steps.player();
        QVERIFY(qobject_cast<PlayerMidia*>(midia));
        QCOMPARE(device()->orientation(), Device::RotatedRight);
        QVERIFY(steps.waitForPictures());
        QCOMPARE(textOf(ui.item("lb_midia")), QStringLiteral("Reportagem Especial"));
        QCOMPARE(textOf(ui.item("lb_duracao")), QStringLiteral("00:30"));
        QTRY_VERIFY(midia->property("hs_time_enabled").toBool());
        QTRY_VERIFY(ui.item("bufferMark"));
        QVERIFY(steps.showBars());
        ui.screenshot(QStringLiteral("player-midia"));

        // A tap on the track at two thirds seeks to the seek point nearest 20 s.
        QObject* slider = ui.item("hs_time")->property("slider").value<QObject*>();
        QVERIFY(midia->property("snapArray").toList().size() > 1);
        QCOMPARE(slider->property("snapArray").toList().size(), midia->property("snapArray").toList().size());
        QVERIFY(steps.showBars());
        ui.tap(ui.item("hs_time"), 0.67, 0.5);
        QTRY_VERIFY_WITH_TIMEOUT(midia->property("elapsedSeconds").toDouble() >= 17, 15000);
        QTRY_VERIFY(midia->property("isPlaying").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!midia->property("infoVisible").toBool(), 15000);
        const qint64 beforeSeek = steps.picturesDrawn();
        QTRY_VERIFY_WITH_TIMEOUT(steps.picturesDrawn() > beforeSeek + 10, 15000);
        QVERIFY(steps.showBars());
        ui.tap(ui.item("bu_conectar"));
        QTRY_VERIFY(!midia->property("isPlaying").toBool());
        QVERIFY(!midia->property("infoVisible").toBool());
        ui.screenshot(QStringLiteral("player-midia-pausado"));
        // Paused, the picture stands: nothing more is drawn.
        QTest::qWait(300);
        const qint64 paused = steps.picturesDrawn();
        QTest::qWait(1000);
        QCOMPARE(steps.picturesDrawn(), paused);
        ui.tap(ui.item("bu_conectar"));
        QTRY_VERIFY(midia->property("isPlaying").toBool());

        // At the end the button shows play; play starts from the beginning.
        QTRY_VERIFY_WITH_TIMEOUT(!midia->property("isPlaying").toBool(), 30000);
        QVERIFY(midia->property("elapsedSeconds").toDouble() > 25);
        QVERIFY(steps.showBars());
        ui.tap(ui.item("bu_conectar"));
        QTRY_VERIFY(midia->property("isPlaying").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(midia->property("elapsedSeconds").toDouble() < 5, 10000);
        const qint64 drawn = steps.picturesDrawn();
        QTRY_VERIFY_WITH_TIMEOUT(steps.picturesDrawn() > drawn + 10, 15000);
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("CanalMidia"));
        expectPortraitPhone();
    }

    // Medium 202 has two formats: the list opens and a choice plays the other one; its last entry
    // leaves the choice to the player, which the store keeps.
    void midiaChangesFormat() {
        play(QStringLiteral("12"), 3);
        QObject* midia = steps.player();
        QVERIFY(steps.waitForPictures());
        QTRY_VERIFY(midia->property("dl_formato_enabled").toBool());
        QCOMPARE(midia->property("dl_formato").toStringList(),
                 (QStringList{"Normal", "Econômico", PlayerMidia::AUTOMATIC}));
        QCOMPARE(midia->property("formatoIndex").toInt(), 0);
        QVERIFY(steps.showBars());
        QQuickItem* list = ui.item("dl_formato");
        ui.tap(list);
        QObject* popup = list->property("popup").value<QObject*>();
        QTRY_VERIFY(popup->property("opened").toBool());
        ui.screenshot(QStringLiteral("player-midia-formatos"));
        auto* loader = popup->property("contentItem").value<QQuickItem*>();
        QTRY_VERIFY(loader->property("item").value<QQuickItem*>());
        auto* rows = loader->property("item").value<QQuickItem*>();
        QQuickItem* second = nullptr;
        QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, second), Q_ARG(int, 1));
        QVERIFY(second);
        ui.tap(second);
        QTRY_COMPARE(midia->property("formatoIndex").toInt(), 1);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(
            !midia->property("infoVisible").toBool() && steps.stream() && steps.stream()->time() > 1, 30000);

        QVERIFY(steps.showBars());
        ui.tap(list);
        QTRY_VERIFY(popup->property("opened").toBool());
        QQuickItem* automatic = nullptr;
        QTRY_VERIFY(loader->property("item").value<QQuickItem*>());
        rows = loader->property("item").value<QQuickItem*>();
        QMetaObject::invokeMethod(rows, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, automatic), Q_ARG(int, 2));
        QVERIFY(automatic);
        ui.tap(automatic);
        QTRY_COMPARE(midia->property("formatoIndex").toInt(), 2);
        QCOMPARE(list->property("currentText").toString(), PlayerMidia::AUTOMATIC);
        QCOMPARE(DadosLocais::retornar(PlayerMidia::AUTOMATIC_KEY).toString(), QStringLiteral("true"));
        QTRY_VERIFY(!popup->property("visible").toBool());
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("CanalMidia"));
    }

    // The audio-only medium 203 shows its image twice and plays its sound; the bars stay.
    void audioOnlyMedium() {
        home({"13"});
        auto record = std::make_shared<CatalogueRecord>();
        record->set(QStringLiteral("cd_midia"), QStringLiteral("203"));
        Brivane::canalMidiaSelecionado = record;
        QVERIFY(Player::open());
        QVERIFY(ui.waitForPage("Player"));
        QTRY_VERIFY(steps.player());
        QTRY_VERIFY_WITH_TIMEOUT(steps.stream() && steps.stream()->time() > 1, 30000);
        QVERIFY(!steps.player()->property("hasVideo").toBool());
        QTRY_VERIFY(shown(ui.item("im_centro")) && shown(ui.item("im_fundo")));
        QTRY_COMPARE(ui.item("im_centro")->property("status").toInt(), 1);
        QTest::qWait(int(PlayerMidia::BAR_HIDE_MS) + 500);
        QVERIFY(steps.player()->property("barraVisible").toBool());
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("MainView"));
        expectPortraitPhone();
    }

    // What cannot be played says why on the player screen, and back still leaves.
    void badInput_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("faults");
        QTest::addColumn<bool>("plays");
        QTest::newRow("channel without xml") << "cd_canal"
                                             << "101" << QString() << true;
        QTest::newRow("medium without xml") << "cd_midia"
                                            << "201" << QString() << true;
        QTest::newRow("unknown channel") << "cd_canal"
                                         << "999" << QString() << false;
        QTest::newRow("unknown medium") << "cd_midia"
                                        << "999" << QString() << false;
        QTest::newRow("channel reply without names")
            << "cd_canal"
            << "101"
            << "backend.action=selectCanal;backend.reply=" +
                   QString::fromLatin1(
                       QUrl::toPercentEncoding("<resposta><body><canal cd_canal=\"101\"/></body></resposta>"))
            << false;
        QTest::newRow("medium reply without names or images")
            << "cd_midia"
            << "201"
            << "backend.action=selectMidia;backend.reply=" +
                   QString::fromLatin1(
                       QUrl::toPercentEncoding("<resposta><body><midia cd_midia=\"201\"/></body></resposta>"))
            << false;
        QTest::newRow("undecodable channel reply")
            << "cd_canal"
            << "101" << QStringLiteral("backend.action=selectCanal;backend.garbage=1") << false;
    }
    void badInput() {
        QFETCH(QString, field);
        QFETCH(QString, code);
        QFETCH(QString, faults);
        QFETCH(bool, plays);
        home({"11"});
        if (!faults.isEmpty())
            QVERIFY(ui.demo().setFaults(faults));
        auto record = std::make_shared<CatalogueRecord>();
        record->set(field, code);
        Brivane::canalMidiaSelecionado = record;
        QVERIFY(stack()->push(QStringLiteral("Player")));
        QVERIFY(ui.waitForPage("Player"));
        QTRY_VERIFY(steps.player());
        if (plays) {
            QVERIFY(steps.waitForPictures());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!steps.player()->property("lb_info").toString().isEmpty() &&
                                         steps.player()->property("loadingMode").toInt() == 0,
                                     15000);
            QVERIFY(shown(ui.item("lb_info")));
            if (code == QLatin1String("999") && field == QLatin1String("cd_canal"))
                ui.screenshot(QStringLiteral("player-canal-erro"));
        }
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("MainView"));
        expectPortraitPhone();
    }

    // Nothing selected: the screen says so and makes no player.
    void nothingSelected() {
        home({"11"});
        Brivane::canalMidiaSelecionado.reset();
        QVERIFY(stack()->push(QStringLiteral("Player")));
        QVERIFY(ui.waitForPage("Player"));
        QTRY_COMPARE(textOf(ui.item("lb_error")), QStringLiteral("Nenhum canal ou mídia foi escolhido."));
        QVERIFY(!steps.player());
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("MainView"));
        expectPortraitPhone();
    }

    // Taps everywhere while the player goes through its states, a window of 1 x 1 and a huge one: the
    // player keeps going and back still leaves.
    void tapsAndOddSizes_data() {
        QTest::addColumn<int>("row");
        QTest::newRow("live channel 101") << 1;
        QTest::newRow("medium 201") << 3;
    }
    void tapsAndOddSizes() {
        QFETCH(int, row);
        play(QStringLiteral("11"), row);
        QQuickWindow* window = ui.window();
        // Everywhere but on the back control, which would end it early.
        for (int i = 0; i < 60; ++i) {
            const QPoint at((i * 137) % window->width(), (i * 71) % window->height());
            if (at.x() < 70 && at.y() > window->height() - 70)
                continue;
            if (i % 3 == 0)
                QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
            else
                QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
            QTest::qWait(40);
        }
        QCOMPARE(ui.pageName(), QStringLiteral("Player"));
        QVERIFY(steps.player());
        window->resize(1, 1);
        QTest::qWait(300);
        window->resize(6000, 4000);
        QTest::qWait(300);
        QVERIFY(ui.item("vd_tv")->width() <= 6000 && ui.item("vd_tv")->height() <= 4000);
        window->resize(kLandscape);
        QTest::qWait(100);
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("CanalMidia"));
        expectPortraitPhone();
    }
};

QTEST_MAIN(TestUiPlayer)
#include "tst_ui_player.moc"
