// The on-demand player's place in the medium, as a viewer meets it with the real window and QML against
// merovantv-demo: another format goes on from the time playing, the end keeps the last picture under a
// play-again control, and a long medium reopened goes on where the viewer left it, with a start-over
// control.
#include "KeySteps.h"
#include "UiFixture.h"

#include "Brivane.h"
#include "CatalogueRecord.h"
#include "components/PlayerMidia.h"
#include "platform/navigation/ScreenStack.h"
#include "platform/video/VideoStream.h"
#include "platform/video/VideoSurface.h"
#include "util/DadosLocais.h"
#include "util/PosicoesMidia.h"
#include "views/Player.h"

#include <QAccessible>
#include <QQuickWindow>
#include <QtTest>

class TestUiPlayerMidia : public QObject {
    Q_OBJECT
    UiFixture ui;

    PlayerMidia* midia() const {
        QObject* controller = ui.page() ? ui.page()->property("controller").value<QObject*>() : nullptr;
        return ui.pageName() == QLatin1String("Player") && controller
                   ? qobject_cast<PlayerMidia*>(controller->property("videoPlayer").value<QObject*>())
                   : nullptr;
    }
    qint64 pictures() const {
        auto* surface = qobject_cast<VideoSurface*>(ui.item(QStringLiteral("videoSurface")));
        return surface ? surface->picturesDrawn() : 0;
    }

    // The medium on the player screen, from the home screen with its producer as a favourite; until
    // its pictures come.
    void watch(const QString& cdMidia, const QString& produtora, const QVariantMap& store = {}) {
        QVariantMap values{{QStringLiteral("listaProdutorasFavoritos"), QStringList{produtora}}};
        values.insert(store);
        ui.restart(values);
        QVERIFY(ui.waitForPage("MainView"));
        auto record = std::make_shared<CatalogueRecord>();
        record->set(QStringLiteral("cd_midia"), cdMidia);
        Brivane::canalMidiaSelecionado = record;
        QVERIFY(Player::open());
        QVERIFY(ui.waitForPage("Player"));
        QTRY_VERIFY(midia());
        QTRY_VERIFY_WITH_TIMEOUT(pictures() > 0 && !midia()->infoVisible(), 20000);
    }
    void leave() {
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("MainView"));
    }
    // A tap on the video brings the bars back.
    void showBars() {
        ui.tap(ui.item("cv_bg"), 0.5, 0.3);
        QTRY_COMPARE(ui.item("vg_info")->y(), 0.0);
    }
    // The row of the open format list.
    void chooseFormat(int index) {
        QQuickItem* list = ui.item("dl_formato");
        ui.tap(list);
        QObject* popup = list->property("popup").value<QObject*>();
        QTRY_VERIFY(popup->property("opened").toBool());
        auto* loader = popup->property("contentItem").value<QQuickItem*>();
        QTRY_VERIFY(loader->property("item").value<QQuickItem*>());
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(loader->property("item").value<QQuickItem*>(), "itemAtIndex",
                                  Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
        QVERIFY(row);
        ui.tap(row);
    }
    // A shown button a screen reader names.
    static void expectButton(QQuickItem* button, const QString& name) {
        QVERIFY(UiFixture::shown(button));
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button);
        QVERIFY(node);
        QCOMPARE(node->role(), QAccessible::Button);
        QCOMPARE(node->text(QAccessible::Name), name);
    }
    // Keys reach a control over the picture as well: Shift+Tab from the picture goes to it, the last
    // control of the round; Escape gives the focus back to the picture.
    void expectLastOfTheRound(const QString& control) {
        QTest::keyClick(ui.window(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(KeySteps::nameOf(ui.window()->activeFocusItem()), control);
        ui.key(Qt::Key_Escape);
        QCOMPARE(KeySteps::nameOf(ui.window()->activeFocusItem()), QStringLiteral("Player"));
    }
    // Whether the window shows something other than black at a fraction of its size.
    bool pictureAt(qreal fx, qreal fy) const {
        const QImage shot = ui.window()->grabWindow();
        const QColor colour = shot.pixelColor(int(shot.width() * fx), int(shot.height() * fy));
        return colour.red() + colour.green() + colour.blue() > 60;
    }
    static QStringList places() {
        DadosLocais::close();
        const QVariant stored = DadosLocais::retornar(PosicoesMidia::KEY);
        return stored.typeId() == QMetaType::QStringList ? stored.toStringList() : QStringList();
    }

private slots:
    void initTestCase() { QVERIFY2(ui.start(), qPrintable(ui.error())); }
    void cleanup() {
        if (ui.pageName() == QLatin1String("Player"))
            leave();
        ui.demo().clearFaults();
    }

    // Medium 202 has two formats: the other one, chosen in the list at about 00:05, goes on from there
    // (snapped to one of its seek points), playing; paused, it plays on from the same time.
    void formatChangeGoesOnFromTheSameTime_data() {
        QTest::addColumn<bool>("paused");
        QTest::newRow("playing") << false;
        QTest::newRow("paused") << true;
    }
    void formatChangeGoesOnFromTheSameTime() {
        QFETCH(bool, paused);
        watch(QStringLiteral("202"), QStringLiteral("12"));
        PlayerMidia* player = midia();
        QTRY_VERIFY_WITH_TIMEOUT(player->dl_formato_enabled() && player->elapsedSeconds() > 5, 15000);
        showBars();
        if (paused) {
            ui.tap(ui.item("bu_conectar"));
            QTRY_VERIFY(!player->isPlaying());
        }
        const double at = player->elapsedSeconds();
        QSignalSpy seeks(player, &PlayerMidia::seekAsked);
        chooseFormat(1);
        QTRY_COMPARE(player->formatoIndex(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(player->stream() && player->stream()->time() > 0.5 && !player->infoVisible(),
                                 15000);
        QCOMPARE(seeks.size(), 1);
        QVERIFY2(std::fabs(seeks[0][0].toDouble() - at) < 0.5, qPrintable(QString::number(at)));
        QVERIFY2(std::fabs(player->playTimeOffset() - at) < 2.5,
                 qPrintable(QString::number(player->playTimeOffset())));
        QVERIFY(player->elapsedSeconds() > at - 2.5);
        QVERIFY(player->isPlaying());
        const qint64 drawn = pictures();
        QTRY_VERIFY_WITH_TIMEOUT(pictures() > drawn + 10, 10000);
        ui.screenshot(paused ? QStringLiteral("player-midia-formato-pausado")
                             : QStringLiteral("player-midia-formato-mesmo-tempo"));
    }

    // Medium 201 played to its end (from 00:26): the last picture stays, with a play-again control a
    // screen reader names; it plays from the start.
    void endKeepsTheLastPictureWithPlayAgain() {
        watch(QStringLiteral("201"), QStringLiteral("11"));
        PlayerMidia* player = midia();
        QTRY_VERIFY(player->hs_time_enabled());
        QVERIFY(!UiFixture::shown(ui.item("bu_assistirNovamente")));
        QMetaObject::invokeMethod(player, "hs_time_change", Q_ARG(double, 26.0));
        QTRY_VERIFY_WITH_TIMEOUT(player->elapsedSeconds() > 24 && player->isPlaying(), 10000);
        // The end pauses.
        QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 15000);
        QVERIFY(player->elapsedSeconds() > 28);
        QTest::qWait(500);
        // The picture stays, away from the control over its middle.
        QVERIFY(UiFixture::shown(ui.item("videoSurface")));
        QVERIFY(pictureAt(0.2, 0.45));
        QVERIFY(player->property("bu_assistirNovamente_visible").toBool());
        expectButton(ui.item("bu_assistirNovamente"), QStringLiteral("Assistir novamente"));
        ui.screenshot(QStringLiteral("player-midia-fim"));
        expectLastOfTheRound(QStringLiteral("bu_assistirNovamente"));

        ui.tap(ui.item("bu_assistirNovamente"));
        QTRY_VERIFY(!UiFixture::shown(ui.item("bu_assistirNovamente")));
        QTRY_VERIFY(player->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(player->elapsedSeconds() > 0.5 && player->elapsedSeconds() < 5, 10000);
        const qint64 drawn = pictures();
        QTRY_VERIFY_WITH_TIMEOUT(pictures() > drawn + 10, 10000);
    }

    // The two-hour medium 204 watched to about 01:31 and left: reopened, it goes on from there with a
    // "start over" control, which goes back to 00:00; left then, in its first seconds, nothing is kept.
    void reopenedGoesOnWhereLeft() {
        watch(QStringLiteral("204"), QStringLiteral("13"));
        PlayerMidia* player = midia();
        QTRY_VERIFY(player->hs_time_enabled());
        QVERIFY(!UiFixture::shown(ui.item("bu_comecarInicio")));
        QMetaObject::invokeMethod(player, "hs_time_change", Q_ARG(double, 91.0));
        QTRY_VERIFY_WITH_TIMEOUT(player->elapsedSeconds() > 91 && player->isPlaying(), 15000);
        const double left = player->elapsedSeconds();
        leave();
        QCOMPARE(places().size(), 1);
        QVERIFY2(places().first().startsWith(QStringLiteral("204=")), qPrintable(places().join(',')));

        // watch() starts again from a store of its own: this one holds what was kept.
        watch(QStringLiteral("204"), QStringLiteral("13"), {{PosicoesMidia::KEY, places()}});
        player = midia();
        QVERIFY2(std::fabs(player->elapsedSeconds() - left) < 3,
                 qPrintable(QString::number(player->elapsedSeconds())));
        expectButton(ui.item("bu_comecarInicio"), QStringLiteral("Começar do início"));
        ui.screenshot(QStringLiteral("player-midia-continuar"));
        expectLastOfTheRound(QStringLiteral("bu_comecarInicio"));
        ui.tap(ui.item("bu_comecarInicio"));
        QTRY_VERIFY(!UiFixture::shown(ui.item("bu_comecarInicio")));
        QTRY_VERIFY_WITH_TIMEOUT(
            player->isPlaying() && player->elapsedSeconds() > 0.5 && player->elapsedSeconds() < 5, 10000);
        leave();
        QCOMPARE(places(), QStringList());
    }
};

QTEST_MAIN(TestUiPlayerMidia)
#include "tst_ui_player_midia.moc"
