#include "platform/device/Device.h"

#include "platform/device/BackKeyEvent.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodQueryEvent>
#include <QScreen>
#include <QWindow>

Device::Device(QObject* parent) : QObject(parent) {
    connect(&m_swipe, &SwipeRecognizer::swipedRight, this, &Device::swipedRight);
    connect(&m_inputMode, &InputModeWatcher::keyboardInUseChanged, this, &Device::keyboardInUseChanged);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app->inputMethod(), &QInputMethod::keyboardRectangleChanged, this,
                &Device::keyboardHeightChanged);
        connect(app, &QGuiApplication::focusObjectChanged, this, &Device::keyboardHeightChanged);
    }
}

Device* Device::instance() {
    static Device* device = new Device();
    return device;
}

void Device::attachWindow(QWindow* window) {
    if (m_window == window)
        return;
    m_window = window;
    m_swipe.watch(window);
    m_inputMode.watch(window);
    if (window) {
        connect(window, &QWindow::screenChanged, this, &Device::densityChanged);
        connect(window, &QWindow::screenChanged, this, &Device::phoneSizedChanged);
        connect(window, &QWindow::windowStateChanged, this, &Device::followWindowState);
        applyOrientation();
    }
    emit densityChanged();
}

bool Device::backKey(bool released) {
    BackKeyEvent event(released);
    if (released)
        emit backKeyReleased(&event);
    else
        emit backKeyPressed(&event);
    if (released && !event.defaultPrevented() && m_backDefault)
        m_backDefault();
    return true;
}

bool Device::isBackKey(int key, bool focusTakesText) {
    return key == Qt::Key_Back || key == Qt::Key_Escape || (key == Qt::Key_Backspace && !focusTakesText);
}

bool Device::isBackKey(int key) const {
    return isBackKey(key, key == Qt::Key_Backspace && focusTakesText());
}

bool Device::focusTakesText() {
    QObject* focus = QGuiApplication::focusObject();
    if (!focus)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

int Device::keyboardHeight() const {
    if (m_emulatedKeyboard > 0)
        return focusTakesText() ? m_emulatedKeyboard : 0;
    const QInputMethod* input = QGuiApplication::inputMethod();
    return input && input->isVisible() ? int(input->keyboardRectangle().height()) : 0;
}

void Device::emulateSoftKeyboard(int height) {
    m_emulatedKeyboard = qMax(0, height);
    emit keyboardHeightChanged();
}

void Device::setOrientation(Orientation orientation) {
    if (m_orientation == orientation)
        return;
    m_orientation = orientation;
    applyOrientation();
    emit orientationChanged();
}

QSize Device::phoneSize() const {
    const QSize phone = isLandscape(m_orientation) ? kPortraitSize.transposed() : kPortraitSize;
    const QScreen* screen = m_window ? m_window->screen() : nullptr;
    if (!screen)
        return phone;
    return fitToScreen(phone, screen->availableGeometry(), windowFrame());
}

// The window's frame as the window manager gives it (before the window is mapped it is not known
// yet: a title bar is assumed). Only a desktop window system has a screen to fit into; the offscreen
// platform's screen is a nominal one that nothing shows.
QMargins Device::windowFrame() const {
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland")))
        return {};
    const QMargins frame = m_window->frameMargins();
    return frame.isNull() ? QMargins(0, kTitleBarAllowance, 0, 0) : frame;
}

QSize Device::fitToScreen(QSize phone, const QRect& available, const QMargins& frame) {
    if (frame.isNull() || available.isEmpty())
        return phone;
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    return phone.boundedTo(room).expandedTo(kMinimumSize);
}

void Device::applyOrientation() {
    if (m_window)
        m_window->resize(phoneSize());
}

// The phone's full screen is the whole window here: nothing to hide, and the shape stays the phone's.
// A desktop's window goes to its real full screen instead, and comes back at the size the user gave it
// (the window system keeps it) and in the state it had (maximised, say): neither way is it given the
// phone's shape.
void Device::setFullScreen(bool on) {
    if (m_fullScreen == on)
        return;
    m_fullScreen = on;
    if (phoneSized()) {
        applyOrientation();
    } else if (m_window && on) {
        m_statesBeforeFullScreen = m_window->windowStates() & ~Qt::WindowFullScreen;
        m_window->showFullScreen();
    } else if (m_window) {
        m_window->setWindowStates(m_statesBeforeFullScreen); // maximised again, if it was
    }
    emit fullScreenChanged();
}

// A desktop's full screen also ends through the window system (its own key or menu).
void Device::followWindowState(Qt::WindowStates states) {
    const bool on = states.testFlag(Qt::WindowFullScreen);
    if (phoneSized() || on == m_fullScreen)
        return;
    m_fullScreen = on;
    emit fullScreenChanged();
}

bool Device::isPhoneSized(QSize screen) {
    return screen.isValid() && qMin(screen.width(), screen.height()) < kDesktopShortSide;
}

QSize Device::screenSize() const {
    if (m_screenOverride.isValid())
        return m_screenOverride;
    const QScreen* screen = m_window ? m_window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

void Device::setScreenSizeOverride(QSize size) {
    m_screenOverride = size;
    emit phoneSizedChanged();
}

QSize Device::fullScreenSize() const {
    return phoneSize();
}

void Device::setKeepAwake(bool on) {
    if (on == keepAwake())
        return;
    if (on)
        m_inhibitor.inhibit(QStringLiteral("Reproduzindo vídeo"));
    else
        m_inhibitor.release();
    emit keepAwakeChanged();
}

qreal Device::devicePixelRatio() const {
    if (m_window)
        return m_window->devicePixelRatio();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

QSize Device::screenResolution() const {
    return phoneSize() * devicePixelRatio();
}

qreal Device::density() const {
    return m_densityOverride > 0 ? m_densityOverride : 160.0 * devicePixelRatio();
}

void Device::setDensityOverride(qreal dpi) {
    m_densityOverride = qMax<qreal>(0, dpi);
    emit densityChanged();
}

void Device::openUrl(const QUrl& address) {
    if (!address.isValid())
        return;
    if (m_browserOpener)
        m_browserOpener(address);
    else
        QDesktopServices::openUrl(address);
}
