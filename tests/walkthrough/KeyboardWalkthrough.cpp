// The walk of Walkthrough.cpp taken by keys alone, as a viewer with a keyboard or a TV remote takes it:
// merovantv-demo on loopback, the real window and QML, and a numbered screenshot of each step with the
// focus frame on the control the next key acts on. The steps that only launch processes (links) are
// the pointer walk's; the player is opened with Enter and left with Escape.
#include "KeyboardWalkthrough.h"

#include "Brivane.h"
#include "Main.h"
#include "WalkShots.h"
#include "platform/device/Device.h"
#include "platform/navigation/ScreenStack.h"
#include "platform/video/VideoStream.h"
#include "platform/video/VideoSurface.h"
#include "settings/UiSteps.h"
#include "ui/KeySteps.h"
#include "ui/PlayerSteps.h"

#include <QQuickWindow>
#include <QtTest>

class KeyboardWalkthrough : public QObject {
    Q_OBJECT
    UiFixture ui;
    UiSteps steps{ui};
    KeySteps keys{ui};
    PlayerSteps playerSteps{ui};
    WalkShots shots{ui};

    void shot(const QString& name) {
        QVERIFY2(Device::instance()->keyboardInUse(), "a pointer event came in the keyboard walk");
        shots.take(name);
    }
    void go(const QString& route) { QVERIFY2(keys.route(route), qPrintable(route + ": " + keys.where())); }
    void press(int key, const QString& screen) {
        QVERIFY2(keys.keyTo(key, screen), qPrintable(QStringLiteral("key %1: ").arg(key) + keys.where()));
    }
    void tabTo(const QString& control) {
        QVERIFY2(keys.tabTo(control), qPrintable(control + ": " + keys.where()));
    }
    void pressTo(const QString& control, const QString& screen) {
        QVERIFY2(keys.pressTo(control, screen), qPrintable(control + ": " + keys.where()));
    }
    void enter() { QTest::keyClick(ui.window(), Qt::Key_Return); }
    void type(const QString& field, const QString& text) {
        tabTo(field);
        QTest::keyClick(ui.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(ui.window(), Qt::Key_Backspace);
        QCOMPARE(ui.item(field)->property("text").toString(), QString());
        ui.typeText(text);
    }
    // The bars' slide and the tooltips come in before the picture is taken.
    void settle() { QTest::qWait(400); }
    qint64 picturesDrawn() const {
        auto* surface = qobject_cast<VideoSurface*>(ui.item(QStringLiteral("videoSurface")));
        return surface ? surface->picturesDrawn() : 0;
    }

private slots:
    void initTestCase() { QVERIFY2(ui.start(), qPrintable(ui.error())); }
    void init() { WalkShots::announceStep(); }
    void cleanup() { WalkShots::endStep(); }

    // A new installation: welcome -> network choice -> help -> final -> home, all by Enter and arrows.
    void wizard() {
        go("wizard-welcome");
        QTest::keyClick(ui.window(), Qt::Key_Tab); // the frame shows from the first key on
        tabTo("bu_avancar");
        shot("wizard-welcome");
        press(Qt::Key_Return, "ConfiguracaoRede");
        tabTo("listagem");
        keys.down(2);
        enter();
        QTRY_VERIFY(ui.row(2)->property("selected").toBool());
        QTRY_VERIFY(!UiSteps::textOf(ui.item("lb_tooltip")).isEmpty());
        shot("wizard-network");
        pressTo("bu_avancar", "Ajuda");
        shot("wizard-help");
        press(Qt::Key_Return, "AssistenteInicialFim");
        shot("wizard-final");
        press(Qt::Key_Return, Main::FIRST_SCREEN);
        shot("wizard-done-home");
    }

    void wizardNetworkFailure() {
        go("wizard-welcome");
        QVERIFY(ui.demo().setFaults("backend.error=-1;backend.message=Serviço indisponível"));
        enter();
        QTRY_COMPARE(steps.banner(), QStringLiteral("Serviço indisponível"));
        QVERIFY(ui.waitIdle());
        shot("wizard-welcome-error");
    }

    void homeWithoutFavourites() {
        go("home-empty");
        QTest::keyClick(ui.window(), Qt::Key_Tab);
        shot("home-empty-tab");
    }

    // The first focus on the first row; Down moves it; Tab goes round the bar's buttons, each with its
    // tooltip.
    void homeWithFavourites() {
        go("home");
        keys.down(1);
        shot("home");
        tabTo("bu_pesquisar");
        shot("home-tab-pesquisar");
        tabTo("bu_ajuda");
        shot("home-tab-ajuda");
        tabTo("im_site");
        shot("home-tab-site");
    }

    void search() {
        go("search");
        shot("search");
        tabTo("listagem");
        shot("search-results");
    }

    void searchEveryProducer() {
        go("search-all");
        shot("search-all");
        keys.down(2);
        press(Qt::Key_Return, "CanalMidia");
        shot("producer-boreal");
    }

    void producerPage() {
        go("producer");
        shot("producer-aurora");
        keys.down(1);
        shot("producer-aurora-canal");
        tabTo("bu_favoritar");
        shot("producer-aurora-favoritar");
        // Space on the star takes the producer out of the favourites (it was one), Backspace goes home.
        QTest::keyClick(ui.window(), Qt::Key_Space);
        QTest::qWait(300);
        shot("producer-aurora-star-toggled");
        press(Qt::Key_Backspace, "MainView");
    }

    void channelInformation() {
        go("info-canal");
        QTRY_VERIFY(UiSteps::shown(ui.item("vg_info")));
        shot("info-canal");
        press(Qt::Key_Escape, "CanalMidia");
    }

    void mediumInformation() {
        go("info-midia");
        QTRY_VERIFY(UiSteps::shown(ui.item("vg_info")));
        shot("info-midia");
    }

    // The player opened with Enter on a channel row; Tab brings the bars with the focus on the back
    // control, Escape gives the focus back to the picture, the next Escape leaves.
    void player() {
        go("producer");
        keys.down(1);
        bool refused = false;
        auto watch =
            connect(ScreenStack::instance(), &ScreenStack::refused, this,
                    [&refused](const QString& name) { refused = refused || name == Main::PLAYER_SCREEN; });
        enter();
        QVERIFY(QTest::qWaitFor(
            [&] { return refused || ScreenStack::instance()->topName() == Main::PLAYER_SCREEN; }, 10000));
        disconnect(watch);
        if (refused)
            QSKIP("this build has no player screen: the push of Player was refused");
        QVERIFY2(ui.waitForPage(Main::PLAYER_SCREEN), qPrintable(keys.where()));
        QTRY_VERIFY_WITH_TIMEOUT(picturesDrawn() > 20, 40000);
        shot("player-canal");
        QTest::keyClick(ui.window(), Qt::Key_Tab);
        QVERIFY2(keys.focusIsIn("vg_voltar"), qPrintable(keys.where()));
        settle();
        shot("player-canal-voltar");
        tabTo("bu_mudo");
        settle();
        shot("player-canal-mudo");
        QTest::keyClick(ui.window(), Qt::Key_Escape);
        QCOMPARE(keys.focusedName(), Main::PLAYER_SCREEN);
        press(Qt::Key_Escape, "CanalMidia");
        shot("player-left");
    }

    // Medium 202, in two formats: Tab to the bars, across the play button and the time slider to the
    // format list; Down opens it, Down and Enter choose the other format, which plays on from where it
    // was. Escape gives the focus back to the picture, the next one leaves.
    void playerFormatChange() {
        QVERIFY2(keys.route("player-midia"), qPrintable(keys.where()));
        QObject* midia = playerSteps.player();
        QVERIFY(midia);
        settle();
        shot("player-midia-voltar");
        tabTo("bu_conectar");
        settle();
        shot("player-midia-play");
        tabTo("hs_time");
        settle();
        shot("player-midia-tempo");
        tabTo("dl_formato");
        settle();
        shot("player-midia-formato");
        QObject* popup = ui.item("dl_formato")->property("popup").value<QObject*>();
        QTest::keyClick(ui.window(), Qt::Key_Down);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::keyClick(ui.window(), Qt::Key_Down);
        settle();
        shot("player-midia-formatos");
        const qint64 before = picturesDrawn();
        enter();
        QTRY_COMPARE(midia->property("formatoIndex").toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!midia->property("infoVisible").toBool() && picturesDrawn() > before + 10,
                                 30000);
        QVERIFY2(keys.focusIsIn("dl_formato"), qPrintable(keys.where()));
        settle();
        shot("player-midia-formato-trocado");
        QTest::keyClick(ui.window(), Qt::Key_Escape);
        QCOMPARE(keys.focusedName(), Main::PLAYER_SCREEN);
        press(Qt::Key_Escape, "CanalMidia");
    }

    void settingsMenu() {
        go("settings");
        shot("settings-menu");
    }

    // The login by keys: Space ticks the box, the user name, Enter to the password, Enter saves.
    void loginRight() {
        go("login");
        QTest::keyClick(ui.window(), Qt::Key_Space);
        QTRY_VERIFY(ui.item("ch_restrito")->property("checked").toBool());
        shot("settings-login-restrito");
        type("ti_usuario", "demo");
        enter();
        QTRY_VERIFY(keys.focusIsIn("ti_senha"));
        ui.typeText("demo");
        shot("settings-login");
        press(Qt::Key_Return, "Configuracao");
        QTRY_COMPARE(ui.row(0)->property("message").toString(), QStringLiteral("demo"));
        shot("settings-menu-user");
    }

    void loginWrong() {
        go("login");
        QTest::keyClick(ui.window(), Qt::Key_Space);
        type("ti_usuario", "demo");
        type("ti_senha", "errada");
        tabTo("bu_avancar");
        QTest::keyClick(ui.window(), Qt::Key_Space);
        QTRY_COMPARE(steps.banner(), QStringLiteral("Usuário e senha inválidos."));
        QVERIFY(ui.waitIdle());
        shot("settings-login-invalid");
    }

    void language() {
        go("language");
        keys.down(1);
        enter();
        QTRY_VERIFY(ui.row(1)->property("selected").toBool());
        shot("settings-language");
    }

    void network() {
        go("network");
        keys.down(1);
        enter();
        QTRY_VERIFY(!UiSteps::textOf(ui.item("lb_tooltip")).isEmpty());
        shot("settings-network");
    }

    void help() {
        go("help");
        shot("help");
        press(Qt::Key_Backspace, "MainView");
    }

    void accessCode() {
        go("access-code");
        ui.typeText("demo2027");
        shot("access-code");
        type("ti_senha_acesso_temporario", "EXPIRED1");
        enter();
        QTRY_COMPARE(steps.banner(), QStringLiteral("Token expirado."));
        QVERIFY(ui.waitIdle());
        shot("access-code-expired");
        type("ti_senha_acesso_temporario", "DEMO2027");
        pressTo("bu_avancar", "AssistenteInicialFim");
        press(Qt::Key_Return, "CanalMidia");
        shot("access-code-producer");
    }
};

QObject* makeKeyboardWalkthrough() {
    return new KeyboardWalkthrough();
}

#include "KeyboardWalkthrough.moc"
