// The player screen as a viewer with a keyboard and a mouse meets it, with the real window and QML
// against merovantv-demo: on a desktop's display F, F11 and a double click on the picture turn the
// window's full screen on and off, a back key leaves full screen before it goes back, and the window
// keeps the size the user gave it; on a phone's the screen takes the display as before. Space and K play
// and pause, the arrows jump and set the sound, M mutes, the wheel sets the sound; the pointer hides
// over a playing picture. Both players' bars have the sound controls, whose level and mute the store
// keeps for the next start. Keys on other screens keep their meaning.
#include "KeySteps.h"
#include "PlayerSteps.h"
#include "UiFixture.h"

#include "components/PlayerBase.h"
#include "components/PlayerCanal.h"
#include "components/PlayerMidia.h"
#include "components/PlayerVolume.h"
#include "platform/device/Device.h"
#include "platform/navigation/ScreenStack.h"
#include "platform/video/VideoStream.h"
#include "util/DadosLocais.h"
#include "views/PlayerKeys.h"

#include <QAccessible>
#include <QQuickWindow>
#include <QtTest>

namespace {
const QSize kPortrait(480, 800);
const QSize kLandscape(800, 480);
const QSize kDesktopScreen(1280, 800);
// A size the user dragged the window to on the desktop.
const QSize kUserWindow(1000, 700);

const auto shown = &UiFixture::shown;

bool near(double a, double b, double tolerance = 1e-6) {
    return std::abs(a - b) < tolerance;
}

using Action = PlayerKeys::Action;
} // namespace

class TestUiPlayerKeys : public QObject {
    Q_OBJECT
    UiFixture ui;

    PlayerSteps steps{ui};

    static ScreenStack* stack() { return ScreenStack::instance(); }
    static Device* device() { return Device::instance(); }
    static PlayerVolume* volume() { return PlayerVolume::instance(); }
    QObject* player() const { return steps.player(); }
    VideoStream* stream() const { return steps.stream(); }
    qint64 picturesDrawn() const { return steps.picturesDrawn(); }
    bool windowFullScreen() const { return ui.window()->windowStates().testFlag(Qt::WindowFullScreen); }

    // The producer page of producer 11 (rows: 1 channel 101, 3 medium 201), then a tap on a row: the
    // player. desktop: the display stands in for a desktop's, the window at the user's size.
    void play(int row, bool desktop = false, const QVariantMap& store = {}) {
        QVariantMap values{{QStringLiteral("listaProdutorasFavoritos"), QStringList{QStringLiteral("11")}}};
        values.insert(store);
        ui.restart(values);
        QVERIFY(ui.waitForPage("MainView"));
        QVERIFY(ui.waitIdle());
        if (desktop) {
            device()->setScreenSizeOverride(kDesktopScreen);
            ui.window()->resize(kUserWindow);
            QTRY_COMPARE(ui.window()->size(), kUserWindow);
        }
        QTRY_VERIFY(ui.row(0));
        ui.tap(ui.row(0));
        QVERIFY(ui.waitForPage("CanalMidia"));
        QVERIFY(ui.waitIdle());
        QTRY_VERIFY(ui.row(row));
        ui.tap(ui.row(row), 0.3);
        QVERIFY2(ui.waitForPage("Player"), qPrintable(ui.pageName()));
        QTRY_VERIFY(player());
    }
    void waitForPictures() { QVERIFY(steps.waitForPictures()); }
    void showBars() { QVERIFY(steps.showBars()); }
    void doubleClickVideo() {
        QQuickItem* video = ui.item("cv_bg");
        QTest::mouseDClick(ui.window(), Qt::LeftButton, Qt::NoModifier,
                           video->mapToScene(QPointF(video->width() / 2, video->height() / 2)).toPoint());
    }
    void wheel(int angleDelta) {
        QQuickItem* video = ui.item("cv_bg");
        const QPointF at = video->mapToScene(QPointF(video->width() / 2, video->height() / 2));
        QWheelEvent event(at, ui.window()->mapToGlobal(at), QPoint(), QPoint(0, angleDelta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(ui.window(), &event);
    }
    void moveMouse(qreal fx) {
        QQuickItem* video = ui.item("cv_bg");
        QTest::mouseMove(ui.window(),
                         video->mapToScene(QPointF(video->width() * fx, video->height() / 2)).toPoint());
    }
    // What the engine is told to play at: the player's share times the viewer's level, squared.
    void expectEngineVolume(double level) {
        QTRY_VERIFY2(stream() && near(stream()->volume(), level * level),
                     qPrintable(QString::number(stream() ? stream()->volume() : -1)));
    }
    static QAccessibleValueInterface* valueOf(QQuickItem* item) {
        QAccessibleInterface* node = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return node ? node->valueInterface() : nullptr;
    }
    static QQuickItem* focusFrameOf(QQuickItem* item) {
        for (QQuickItem* child : item ? item->childItems() : QList<QQuickItem*>())
            if (child->objectName() == QLatin1String("focusFrame"))
                return child;
        return nullptr;
    }
    static QString accessibleName(QQuickItem* item) {
        QAccessibleInterface* node = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return node ? node->text(QAccessible::Name) : QStringLiteral("<none>");
    }

private slots:
    void initTestCase() {
        QVERIFY2(ui.start(), qPrintable(ui.error()));
        QCOMPARE(ui.window()->size(), kPortrait);
    }
    void cleanup() {
        if (windowFullScreen())
            ui.window()->showNormal();
        while (stack()->depth() > 1 && ui.pageName() != QLatin1String("MainView")) {
            const QString before = ui.pageName();
            // An open list, then a focused control of the player take the first back keys.
            for (int presses = 0; presses < 3 && ui.pageName() == before; ++presses) {
                ui.key(Qt::Key_Escape);
                // A key the page kept is fine here: the next press takes the next layer.
                (void)QTest::qWaitFor([&] { return ui.pageName() != before; }, 1000);
            }
            QTRY_VERIFY(ui.pageName() != before);
        }
        device()->setScreenSizeOverride(UiFixture::kPhoneScreen);
        device()->setDefaultOrientation();
        ui.window()->resize(kPortrait);
        QTRY_COMPARE(ui.window()->size(), kPortrait);
    }

    // Which key does what: full screen only on a desktop, a back key only while it is full screen.
    void keyRules_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("controlFocused");
        QTest::addColumn<Action>("action");
        QTest::newRow("F on a desktop")
            << int(Qt::Key_F) << true << false << false << Action::ToggleFullScreen;
        QTest::newRow("F11 in full screen")
            << int(Qt::Key_F11) << true << true << false << Action::ToggleFullScreen;
        QTest::newRow("F on a phone") << int(Qt::Key_F) << false << true << false << Action::None;
        QTest::newRow("Esc in full screen")
            << int(Qt::Key_Escape) << true << true << false << Action::LeaveFullScreen;
        QTest::newRow("Esc in a window") << int(Qt::Key_Escape) << true << false << false << Action::None;
        QTest::newRow("Esc on a phone") << int(Qt::Key_Escape) << false << true << false << Action::None;
        QTest::newRow("Back in full screen")
            << int(Qt::Key_Back) << true << true << false << Action::LeaveFullScreen;
        QTest::newRow("Space") << int(Qt::Key_Space) << false << true << false << Action::PlayPause;
        QTest::newRow("K") << int(Qt::Key_K) << true << false << false << Action::PlayPause;
        QTest::newRow("left") << int(Qt::Key_Left) << true << false << false << Action::SeekBack;
        QTest::newRow("right") << int(Qt::Key_Right) << false << true << false << Action::SeekForward;
        QTest::newRow("up") << int(Qt::Key_Up) << true << true << false << Action::VolumeUp;
        QTest::newRow("down") << int(Qt::Key_Down) << false << true << false << Action::VolumeDown;
        QTest::newRow("M") << int(Qt::Key_M) << true << false << false << Action::ToggleMute;
        QTest::newRow("Enter") << int(Qt::Key_Return) << true << false << false << Action::None;
        // Tab from the picture to the controls; a focused control's Tab goes on along the controls.
        QTest::newRow("Tab") << int(Qt::Key_Tab) << true << false << false << Action::FocusControls;
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << false << true << false
                                   << Action::FocusControlsBackwards;
        QTest::newRow("Tab on a control") << int(Qt::Key_Tab) << true << false << true << Action::None;
        QTest::newRow("Shift+Tab on a control")
            << int(Qt::Key_Backtab) << true << false << true << Action::None;
        // A back key on a control gives the focus back to the picture, before leaving full screen.
        QTest::newRow("Esc on a control")
            << int(Qt::Key_Escape) << false << false << true << Action::FocusPicture;
        QTest::newRow("Esc on a control in full screen")
            << int(Qt::Key_Escape) << true << true << true << Action::FocusPicture;
        QTest::newRow("Back on a control")
            << int(Qt::Key_Back) << true << false << true << Action::FocusPicture;
        // The player's other keys act with a control focused, as on the picture.
        QTest::newRow("M on a control") << int(Qt::Key_M) << true << false << true << Action::ToggleMute;
        QTest::newRow("K on a control") << int(Qt::Key_K) << false << true << true << Action::PlayPause;
    }
    void keyRules() {
        QFETCH(int, key);
        QFETCH(bool, desktop);
        QFETCH(bool, fullScreen);
        QFETCH(bool, controlFocused);
        QFETCH(Action, action);
        QCOMPARE(
            PlayerKeys::actionOf(key, Device::isBackKey(key, false), desktop, fullScreen, controlFocused),
            action);
    }

    // A desktop: the player plays in the window as the user sized it; F, F11 and a double click on the
    // picture turn the window's full screen on and off; Esc leaves full screen first, then goes back;
    // leaving by the back control in full screen gives the window its size again.
    void desktopFullScreen() {
        play(3, true);
        QVERIFY(qobject_cast<PlayerMidia*>(player()));
        QCOMPARE(device()->orientation(), Device::Portrait);
        QVERIFY(!device()->fullScreen());
        QCOMPARE(ui.window()->size(), kUserWindow);
        waitForPictures();

        ui.key(Qt::Key_F);
        QTRY_VERIFY(windowFullScreen());
        QVERIFY(device()->fullScreen());
        ui.screenshot(QStringLiteral("player-desktop-tela-cheia"));
        ui.key(Qt::Key_F11);
        QTRY_VERIFY(!windowFullScreen());
        QVERIFY(!device()->fullScreen());
        QTRY_COMPARE(ui.window()->size(), kUserWindow);

        doubleClickVideo();
        QTRY_VERIFY(windowFullScreen());
        ui.key(Qt::Key_Escape);
        QTRY_VERIFY(!windowFullScreen());
        QCOMPARE(ui.pageName(), QStringLiteral("Player")); // Esc only left full screen
        QVERIFY(player());
        QTRY_COMPARE(ui.window()->size(), kUserWindow);

        // A maximised window is maximised again after full screen.
        ui.window()->showMaximized();
        QTRY_VERIFY(ui.window()->windowStates().testFlag(Qt::WindowMaximized));
        ui.key(Qt::Key_F);
        QTRY_VERIFY(windowFullScreen());
        ui.key(Qt::Key_F);
        QTRY_VERIFY(!windowFullScreen());
        QVERIFY(ui.window()->windowStates().testFlag(Qt::WindowMaximized));
        ui.window()->showNormal();
        QTRY_COMPARE(ui.window()->size(), kUserWindow);

        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("CanalMidia"));
        QCOMPARE(ui.window()->size(), kUserWindow);

        // Full screen, then the back control: the window is given back at the user's size.
        QTRY_VERIFY(ui.row(1));
        ui.tap(ui.row(1), 0.3);
        QVERIFY(ui.waitForPage("Player"));
        QTRY_VERIFY(qobject_cast<PlayerCanal*>(player()));
        QCOMPARE(ui.window()->size(), kUserWindow);
        doubleClickVideo();
        QTRY_VERIFY(windowFullScreen());
        showBars();
        ui.tap(ui.item("vg_voltar"));
        QVERIFY(ui.waitForPage("CanalMidia"));
        QTRY_VERIFY(!windowFullScreen());
        QVERIFY(!device()->fullScreen());
        QTRY_COMPARE(ui.window()->size(), kUserWindow);
    }

    // A phone: the player takes the display in landscape as before; F and a double click change
    // nothing, Esc goes back at once and the phone is portrait again.
    void phoneKeepsItsFullScreen() {
        play(3);
        QCOMPARE(device()->orientation(), Device::RotatedRight);
        QVERIFY(device()->fullScreen());
        QTRY_COMPARE(ui.window()->size(), kLandscape);
        waitForPictures();
        ui.key(Qt::Key_F);
        doubleClickVideo();
        QTest::qWait(100);
        QVERIFY(!windowFullScreen());
        QVERIFY(device()->fullScreen());
        QCOMPARE(ui.window()->size(), kLandscape);
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("CanalMidia"));
        QVERIFY(!device()->fullScreen());
        QTRY_COMPARE(ui.window()->size(), kPortrait);
    }

    // A medium: Space and K pause and play; left and right jump 10 s through the slider's seek, never
    // before 0; up and down step the sound, M mutes and unmutes, the wheel steps it: what the engine
    // plays at follows, and the store keeps it.
    void mediaKeys() {
        play(3, false, {{PlayerVolume::KEY_LEVEL, QStringLiteral("0.5")}});
        auto* midia = qobject_cast<PlayerMidia*>(player());
        QVERIFY(midia);
        waitForPictures();
        QTRY_VERIFY(midia->hs_time_enabled());
        QTRY_VERIFY(midia->isPlaying());
        expectEngineVolume(0.5);

        ui.key(Qt::Key_Space);
        QTRY_VERIFY(!midia->isPlaying());
        ui.key(Qt::Key_K);
        QTRY_VERIFY(midia->isPlaying());

        QSignalSpy seeks(midia, &PlayerMidia::seekAsked);
        QTRY_VERIFY(midia->elapsedSeconds() > 0);
        const double early = midia->elapsedSeconds(); // in the first seconds: the jump back is cut at 0
        ui.key(Qt::Key_Left);
        QTRY_VERIFY(!seeks.isEmpty());
        QVERIFY(near(seeks.first().first().toDouble(), qMax(0.0, early - PlayerKeys::SEEK_SECONDS), 0.5));
        QVERIFY(seeks.first().first().toDouble() >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(midia->isPlaying() && !midia->infoVisible(), 20000);
        seeks.clear();
        const double from = midia->elapsedSeconds();
        ui.key(Qt::Key_Right);
        QTRY_VERIFY(!seeks.isEmpty());
        QVERIFY2(near(seeks.first().first().toDouble(), from + PlayerKeys::SEEK_SECONDS, 0.5),
                 qPrintable(QStringLiteral("%1 from %2").arg(seeks.first().first().toDouble()).arg(from)));
        QTRY_VERIFY_WITH_TIMEOUT(midia->elapsedSeconds() >= from + PlayerKeys::SEEK_SECONDS - 1, 20000);

        ui.key(Qt::Key_Up);
        QVERIFY(near(volume()->level(), 0.55));
        expectEngineVolume(0.55);
        ui.key(Qt::Key_Down);
        ui.key(Qt::Key_Down);
        QVERIFY(near(volume()->level(), 0.45));
        expectEngineVolume(0.45);
        ui.key(Qt::Key_M);
        QVERIFY(volume()->muted());
        expectEngineVolume(0);
        QCOMPARE(DadosLocais::retornar(PlayerVolume::KEY_MUTED).toString(), QStringLiteral("true"));
        ui.key(Qt::Key_M);
        QVERIFY(!volume()->muted());
        expectEngineVolume(0.45);
        wheel(PlayerVolume::WHEEL_NOTCH);
        QVERIFY(near(volume()->level(), 0.5));
        wheel(-2 * PlayerVolume::WHEEL_NOTCH);
        QVERIFY(near(volume()->level(), 0.4));
        expectEngineVolume(0.4);
        QCOMPARE(PlayerVolume::parseLevel(DadosLocais::retornar(PlayerVolume::KEY_LEVEL).toString()), 0.4);
    }

    // A channel: Space stops it and Space again watches it live again; the arrows left and right do
    // nothing to it; a key brings the bars back once they slid away; the sound keys reach its engine.
    void liveKeys() {
        play(1, false, {{PlayerVolume::KEY_LEVEL, QStringLiteral("0.8")}});
        auto* canal = qobject_cast<PlayerCanal*>(player());
        QVERIFY(canal);
        waitForPictures();
        expectEngineVolume(0.8);
        QTRY_VERIFY_WITH_TIMEOUT(!canal->barraVisible(), 15000);
        ui.key(Qt::Key_Down);
        QVERIFY(canal->barraVisible());
        expectEngineVolume(0.75);

        ui.key(Qt::Key_Right);
        ui.key(Qt::Key_Left);
        QVERIFY(canal->isPlaying());
        ui.key(Qt::Key_Space);
        QTRY_VERIFY(!canal->isPlaying());
        QTRY_VERIFY(!stream());
        ui.key(Qt::Key_Space);
        QTRY_VERIFY(canal->isPlaying());
        const qint64 before = picturesDrawn();
        QTRY_VERIFY_WITH_TIMEOUT(picturesDrawn() > before, 30000);
        expectEngineVolume(0.75);
        QCOMPARE(ui.pageName(), QStringLiteral("Player"));
    }

    // Keys alone on a medium's bars. Tab from the picture takes the focus to the back control, with its
    // frame, and the bars stay while a control has it; Enter and Space press the focused button, the
    // focused volume slider takes the arrows, an arrow on the format list opens it and a choice is made
    // in it; each slider tells a reader its value and range. Escape gives the focus back to the picture,
    // where the player's keys act again; Shift+Tab from it goes to the last control.
    void mediaControlsByKeys() {
        KeySteps keys(ui);
        QVERIFY2(keys.route(QStringLiteral("player-midia")), qPrintable(keys.where()));
        auto* midia = qobject_cast<PlayerMidia*>(player());
        QVERIFY(midia);
        QCOMPARE(keys.focusedName(), QStringLiteral("vg_voltar"));
        QTRY_VERIFY(shown(focusFrameOf(ui.item("vg_voltar"))));
        QTest::qWait(int(PlayerBase::BAR_HIDE_MS) + 1000);
        QVERIFY(midia->barraVisible());
        QCOMPARE(keys.focusedName(), QStringLiteral("vg_voltar"));

        QVERIFY(keys.tabTo(QStringLiteral("bu_conectar")));
        QCOMPARE(accessibleName(keys.focused()), QStringLiteral("Pausar"));
        ui.key(Qt::Key_Return);
        QTRY_VERIFY(!midia->isPlaying());
        QCOMPARE(accessibleName(keys.focused()), QStringLiteral("Reproduzir"));
        ui.key(Qt::Key_Space);
        QTRY_VERIFY(midia->isPlaying());

        QVERIFY(keys.tabTo(QStringLiteral("hs_time")));
        QAccessibleValueInterface* time = valueOf(keys.focused());
        QVERIFY(time);
        QVERIFY(near(time->maximumValue().toDouble(), midia->property("hs_time_maximum").toDouble()));
        QVERIFY(time->maximumValue().toDouble() > 20);
        QVERIFY(near(time->currentValue().toDouble(), midia->property("hs_time_value").toDouble(), 1));

        QVERIFY(keys.tabTo(QStringLiteral("hs_volume")));
        volume()->setLevel(0.5);
        ui.key(Qt::Key_Right);
        QVERIFY(near(volume()->level(), 0.55));
        QAccessibleValueInterface* level = valueOf(keys.focused());
        QVERIFY(level);
        QVERIFY(near(level->currentValue().toDouble(), 0.55));
        QVERIFY(near(level->maximumValue().toDouble(), 1));

        QVERIFY(keys.tabTo(QStringLiteral("dl_formato")));
        QObject* popup = ui.item("dl_formato")->property("popup").value<QObject*>();
        ui.key(Qt::Key_Down);
        QTRY_VERIFY(popup->property("opened").toBool());
        QCOMPARE(midia->formatoIndex(), 0); // opened, nothing chosen yet
        ui.key(Qt::Key_Down);
        ui.key(Qt::Key_Return);
        QTRY_COMPARE(midia->formatoIndex(), 1);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QTRY_VERIFY2(keys.focusIsIn(QStringLiteral("dl_formato")), qPrintable(keys.where()));

        ui.key(Qt::Key_Escape);
        QCOMPARE(keys.focusedName(), QStringLiteral("Player"));
        QCOMPARE(ui.pageName(), QStringLiteral("Player"));
        ui.key(Qt::Key_M);
        QVERIFY(volume()->muted());
        ui.key(Qt::Key_M);
        QTest::keyClick(ui.window(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(keys.focusedName(), QStringLiteral("dl_formato"));
        ui.key(Qt::Key_Escape);
        QVERIFY(keys.keyTo(Qt::Key_Escape, QStringLiteral("CanalMidia")));
    }

    // A channel's bars slid away: Tab brings them with the focus on the back control, Space on the mute
    // button mutes, Shift+Tab goes round backwards; Escape gives the focus back to the picture, from where
    // Shift+Tab reaches the last control; Enter on the back control leaves.
    void liveControlsByKeys() {
        play(1);
        auto* canal = qobject_cast<PlayerCanal*>(player());
        QVERIFY(canal);
        waitForPictures();
        QTRY_VERIFY_WITH_TIMEOUT(!canal->barraVisible(), 15000);
        KeySteps keys(ui);
        QTest::keyClick(ui.window(), Qt::Key_Tab);
        QVERIFY(canal->barraVisible());
        QCOMPARE(keys.focusedName(), QStringLiteral("vg_voltar"));
        QVERIFY(shown(ui.item("vg_controle")));
        QVERIFY(shown(focusFrameOf(ui.item("vg_voltar"))));
        QTest::keyClick(ui.window(), Qt::Key_Tab);
        QCOMPARE(keys.focusedName(), QStringLiteral("bu_mudo"));
        volume()->setMuted(false);
        ui.key(Qt::Key_Space);
        QVERIFY(volume()->muted());
        ui.key(Qt::Key_Space);
        QVERIFY(!volume()->muted());
        QCOMPARE(keys.tabRound(true), QStringList({"bu_mudo", "vg_voltar", "hs_volume"}));

        ui.key(Qt::Key_Escape);
        QCOMPARE(keys.focusedName(), QStringLiteral("Player"));
        QCOMPARE(ui.pageName(), QStringLiteral("Player"));
        QTest::keyClick(ui.window(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(keys.focusedName(), QStringLiteral("hs_volume"));
        QVERIFY(keys.tabTo(QStringLiteral("vg_voltar")));
        QVERIFY(keys.keyTo(Qt::Key_Return, QStringLiteral("CanalMidia")));
    }

    // Over a playing picture the pointer hides when it has not moved for a while, and shows at a move.
    void pointerHides() {
        play(3);
        waitForPictures();
        QTRY_VERIFY(player()->property("isPlaying").toBool());
        QQuickItem* area = ui.item("ma_video");
        QVERIFY(area);
        moveMouse(0.4);
        QCOMPARE(area->property("cursorShape").toInt(), int(Qt::ArrowCursor));
        QTRY_COMPARE_WITH_TIMEOUT(area->property("cursorShape").toInt(), int(Qt::BlankCursor), 10000);
        moveMouse(0.6);
        QCOMPARE(area->property("cursorShape").toInt(), int(Qt::ArrowCursor));
        QCOMPARE(ui.item("vg_controle")->property("visible").toBool(), true); // the move showed the bars
    }

    // Both players' bars have the mute button and the level slider; they set what the engine plays
    // at and the store; what the store holds at start is what the next viewing plays at.
    void volumeControlsInBars_data() {
        QTest::addColumn<int>("row");
        QTest::newRow("channel") << 1;
        QTest::newRow("medium") << 3;
    }
    void volumeControlsInBars() {
        QFETCH(int, row);
        play(row, false,
             {{PlayerVolume::KEY_LEVEL, QStringLiteral("0.3")},
              {PlayerVolume::KEY_MUTED, QStringLiteral("false")}});
        waitForPictures();
        expectEngineVolume(0.3);
        showBars();
        QQuickItem* mute = ui.item("bu_mudo");
        QQuickItem* slider = ui.item("hs_volume");
        QVERIFY(shown(mute));
        QVERIFY(shown(slider));
        QCOMPARE(accessibleName(mute), QStringLiteral("Sem som"));
        QCOMPARE(accessibleName(slider), QStringLiteral("Volume"));
        QVERIFY(near(slider->property("value").toDouble(), 0.3));
        ui.screenshot(row == 1 ? QStringLiteral("player-canal-volume")
                               : QStringLiteral("player-midia-volume"));

        ui.tap(mute);
        QVERIFY(volume()->muted());
        expectEngineVolume(0);
        QCOMPARE(DadosLocais::retornar(PlayerVolume::KEY_MUTED).toString(), QStringLiteral("true"));
        QVERIFY(mute->property("checked").toBool());
        ui.tap(mute);
        QVERIFY(!volume()->muted());
        expectEngineVolume(0.3);

        showBars();
        ui.tap(slider, 0.9, 0.5);
        QTRY_VERIFY(volume()->level() > 0.6);
        const double level = volume()->level();
        QVERIFY(near(slider->property("value").toDouble(), level, 0.05));
        expectEngineVolume(level);
        QVERIFY(player()->property("barraVisible").toBool());
        QVERIFY(
            near(PlayerVolume::parseLevel(DadosLocais::retornar(PlayerVolume::KEY_LEVEL).toString()), level));
    }

    // Off the player screen the keys keep their meaning: the arrows move in the list, the player's
    // letters and the sound keys do nothing to the sound or the window, Esc goes back.
    void keysElsewhereKeepTheirMeaning() {
        KeySteps keys(ui);
        QVERIFY2(keys.route(QStringLiteral("producer")), qPrintable(keys.where()));
        volume()->setLevel(0.5);
        const QString start = keys.focusedName();
        ui.key(Qt::Key_Down);
        ui.key(Qt::Key_Up);
        ui.key(Qt::Key_Down);
        ui.key(Qt::Key_M);
        ui.key(Qt::Key_F);
        ui.key(Qt::Key_K);
        QCOMPARE(ui.pageName(), QStringLiteral("CanalMidia"));
        QVERIFY(!windowFullScreen());
        QVERIFY(near(volume()->level(), 0.5));
        QVERIFY(!volume()->muted());
        QVERIFY2(keys.focusedName() != start, qPrintable(keys.where()));
        ui.key(Qt::Key_Escape);
        QVERIFY(ui.waitForPage("MainView"));
    }
};

QTEST_MAIN(TestUiPlayerKeys)
#include "tst_ui_player_keys.moc"
