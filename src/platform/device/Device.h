#pragma once

#include "platform/device/InputModeWatcher.h"
#include "platform/device/ScreenSaverInhibitor.h"
#include "platform/device/SwipeRecognizer.h"

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QUrl>
#include <QWindow>
#include <functional>

class BackKeyEvent;

// The device facilities the screens use. The window plays the phone: 480 x 800 in portrait, 800 x 480
// in either landscape orientation. On a phone-sized display full screen keeps that shape (there are no
// system bars to hide); on a desktop's display (phoneSized false) full screen is the window's real
// full screen, and leaving it gives the window back the size it had. The back key is
// Qt::Key_Back or Escape, and Backspace outside a text field (isBackKey), forwarded by the QML host when
// no item took it.
class Device : public QObject {
    Q_OBJECT
    Q_PROPERTY(int keyboardHeight READ keyboardHeight NOTIFY keyboardHeightChanged)
    Q_PROPERTY(Orientation orientation READ orientation NOTIFY orientationChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool keepAwake READ keepAwake WRITE setKeepAwake NOTIFY keepAwakeChanged)
    Q_PROPERTY(qreal density READ density NOTIFY densityChanged)
    Q_PROPERTY(bool keyboardInUse READ keyboardInUse NOTIFY keyboardInUseChanged)
    Q_PROPERTY(QSize minimumSize READ minimumSize CONSTANT)
    Q_PROPERTY(bool phoneSized READ phoneSized NOTIFY phoneSizedChanged)
public:
    // Landscape is turned to the left, RotatedRight to the right (the player's orientation).
    enum Orientation { Portrait, Landscape, RotatedRight };
    Q_ENUM(Orientation)

    static constexpr QSize kPortraitSize{480, 800};
    // The smallest window whose screens still lay out (the home screen's two bottom controls side by
    // side); the landscape phone's height.
    static constexpr QSize kMinimumSize{384, 480};
    // The title bar a window manager adds, before it says how tall its frame is.
    static constexpr int kTitleBarAllowance = 40;
    static constexpr Orientation kDefaultOrientation = Portrait;
    // A display whose shorter side has fewer logical pixels than this is a phone's; from it on (a
    // tablet's, a monitor's) the window is a desktop's.
    static constexpr int kDesktopShortSide = 600;

    using BrowserOpener = std::function<void(const QUrl&)>;
    using BackDefault = std::function<void()>;

    explicit Device(QObject* parent = nullptr);
    static Device* instance();

    // The window that plays the phone: gestures, resizes and the density follow it.
    void attachWindow(QWindow* window);
    QWindow* window() const { return m_window; }

    // Back key: listeners get the event first; on release, unless prevented, the default runs (the
    // screen stack's pop). Returns true: the key is always consumed.
    Q_INVOKABLE bool backKey(bool released);
    void setBackDefault(BackDefault action) { m_backDefault = std::move(action); }
    // Whether a key (Qt::Key) is the back key: Back and Escape always; Backspace only while the focus is
    // not on something that takes text, where it deletes a character instead.
    Q_INVOKABLE bool isBackKey(int key) const;
    static bool isBackKey(int key, bool focusTakesText);

    // The viewer moves with keys rather than a pointer: the focus indicator shows.
    bool keyboardInUse() const { return m_inputMode.keyboardInUse(); }

    // Soft keyboard: its height on screen, 0 when hidden.
    int keyboardHeight() const;
    // A phone's keyboard cannot show here: tests stand one in that "shows" with this height exactly while
    // an editable item has the focus (0 turns the stand-in off).
    void emulateSoftKeyboard(int height);

    Orientation orientation() const { return m_orientation; }
    static bool isLandscape(Orientation orientation) { return orientation != Portrait; }
    Q_INVOKABLE void setOrientation(Device::Orientation orientation);
    Q_INVOKABLE void setDefaultOrientation() { setOrientation(kDefaultOrientation); }
    bool fullScreen() const { return m_fullScreen; }
    // Phone-sized: the phone's full screen (the flag, the phone's shape); on a desktop: the window's
    // own full screen, or its normal size and place again.
    Q_INVOKABLE void setFullScreen(bool on);
    // The one decision between a phone and a desktop: whether the display is phone-sized.
    static bool isPhoneSized(QSize screen);
    bool phoneSized() const { return isPhoneSized(screenSize()); }
    // The size of the display the window is on (logical pixels), or the one a test stands in.
    QSize screenSize() const;
    // Stands a display of that size in (tests and screenshots of phones and desktops); an empty size
    // returns to the real one.
    void setScreenSizeOverride(QSize size);
    // The display's size in full screen, in the current orientation (logical pixels).
    QSize fullScreenSize() const;
    QSize minimumSize() const { return kMinimumSize; }
    // The phone's shape within the room the screen leaves (available: the screen less its panels) once
    // the window's frame is added; never below kMinimumSize. Without a frame (no desktop window
    // system) the phone's shape stays.
    static QSize fitToScreen(QSize phone, const QRect& available, const QMargins& frame);

    bool keepAwake() const { return m_inhibitor.active(); }
    void setKeepAwake(bool on);

    // The phone's screen in device pixels, in the current orientation.
    QSize screenResolution() const;
    // Dots per inch for picking an image density: 160 for each device pixel per logical pixel.
    qreal density() const;
    // Overrides the density (tests and screenshots of other densities); 0 returns to the window's.
    void setDensityOverride(qreal dpi);

    Q_INVOKABLE void openUrl(const QUrl& address);
    // Replaces the system browser (tests capture the address); an empty function restores it.
    void setBrowserOpener(BrowserOpener opener) { m_browserOpener = std::move(opener); }

signals:
    void backKeyPressed(BackKeyEvent* event);
    void backKeyReleased(BackKeyEvent* event);
    void swipedRight();
    void keyboardHeightChanged();
    // The orientation changed; on the desktop the window has been given the new shape.
    void orientationChanged();
    void fullScreenChanged();
    void keepAwakeChanged();
    void densityChanged();
    void keyboardInUseChanged();
    void phoneSizedChanged();

private:
    static bool focusTakesText();
    qreal devicePixelRatio() const;
    QSize phoneSize() const;
    QMargins windowFrame() const;
    void applyOrientation();
    void followWindowState(Qt::WindowStates states);

    QPointer<QWindow> m_window;
    SwipeRecognizer m_swipe;
    InputModeWatcher m_inputMode;
    ScreenSaverInhibitor m_inhibitor;
    BackDefault m_backDefault;
    BrowserOpener m_browserOpener;
    Orientation m_orientation = kDefaultOrientation;
    bool m_fullScreen = false;
    int m_emulatedKeyboard = 0;
    qreal m_densityOverride = 0;
    QSize m_screenOverride;
    Qt::WindowStates m_statesBeforeFullScreen;
};
