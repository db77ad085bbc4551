/*
 * Runs the real application inside the test process against a demo service in a process of its
 * own, with a temporary store. start() must succeed once before anything else is used; restart()
 * then rebuilds the store and state for a case while the window and engine stay. Input goes to the
 * window as mouse and key events, and results are read back by polling the page shown by the
 * screen host. The waits keep the event loop running between polls, which lets transitions and
 * replies proceed.
 */
#include "UiFixture.h"

#include "Brivane.h"
#include "Main.h"
#include "platform/device/Device.h"
#include "platform/navigation/ScreenStack.h"
#include "util/DadosLocais.h"

#include <QDir>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

UiFixture::UiFixture() = default;
UiFixture::~UiFixture() {
    // The QML engine goes first, while the demo service its screens call is still there.
    m_engine.reset();
    m_demo.reset();
}

bool UiFixture::start() {
    // The settings screens' tests read the password digests and access codes sent.
    m_demo = std::make_unique<DemoProcess>(QString(), QStringList{QStringLiteral("--log-secrets")});
    if (!m_demo->isRunning()) {
        m_error = m_demo->error();
        return false;
    }
    // The store needs its directory before the first write, and the wizard version must be in it
    // before startUp() and the first screen.
    DadosLocais::setDirectory(m_store.path());
    DadosLocais::gravar(QStringLiteral("nr_versao_assistente"), QStringLiteral("1.0"));
    Main::startUp({m_demo->backendUrl(), m_demo->baseUrl()});
    m_engine = std::make_unique<QQmlApplicationEngine>();
    Main::prepareEngine(*m_engine);
    // Opening the site must not start a browser here.
    Device::instance()->setBrowserOpener([](const QUrl&) {});
    // The screens as a phone shows them, whatever display the test runs on.
    Device::instance()->setScreenSizeOverride(kPhoneScreen);
    m_window = Main::showFirstScreen(*m_engine);
    if (!m_window) {
        m_error = QStringLiteral("the window did not load");
        return false;
    }
    // With a null receiver and slot this drops every connection to the signal, so an exit request
    // from the stack reaches none of the receivers connected during start-up.
    QObject::disconnect(ScreenStack::instance(), &ScreenStack::exitRequested, nullptr, nullptr);
    m_window->requestActivate();
    if (!QTest::qWaitForWindowExposed(m_window)) {
        m_error = QStringLiteral("the window was not shown");
        return false;
    }
    return waitForPage(QStringLiteral("MainView")) && waitIdle();
}

void UiFixture::restart(const QVariantMap& values, const QString& faults) {
    // The result is ignored: a screen still busy after the time limit does not stop the restart.
    // The store is then closed before its file is removed, and written anew before the state is
    // reloaded.
    waitIdle();
    DadosLocais::close();
    QFile::remove(DadosLocais::filePath());
    // The wizard counts as done unless values say otherwise.
    QVariantMap stored{{QStringLiteral("nr_versao_assistente"), QStringLiteral("1.0")}};
    // Keys in values replace the defaults, so a case can give its own nr_versao_assistente.
    stored.insert(values);
    DadosLocais::gravar(stored);
    Brivane::reset();
    Main::startUp({m_demo->backendUrl(), m_demo->baseUrl()});
    Device::instance()->emulateSoftKeyboard(0);
    Device::instance()->setScreenSizeOverride(kPhoneScreen);
    // Faults and the emptied call log are in place before the home screen is shown, so its first
    // calls meet the faults and are the first ones recorded. Nothing here waits for that screen;
    // the caller does.
    m_demo->setFaults(faults);
    m_demo->clearCalls();
    Main::showHome();
}

QQuickItem* UiFixture::page() const {
    QObject* host = m_window ? m_window->findChild<QObject*>(QStringLiteral("screenHost")) : nullptr;
    return host ? host->property("currentItem").value<QQuickItem*>() : nullptr;
}

QString UiFixture::pageName() const {
    QQuickItem* top = page();
    return top ? top->objectName() : QString();
}

bool UiFixture::waitForPage(const QString& name, int timeoutMs) {
    // Needs a loaded window, which start() checks before calling this.
    QObject* host = m_window->findChild<QObject*>(QStringLiteral("screenHost"));
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QQuickItem* top = page();
        // The name alone is not enough: during a transition the host is busy, and the page's
        // controller must also have become active before input is sent.
        if (top && top->objectName() == name && !host->property("busy").toBool() &&
            top->property("controller").value<QObject*>() &&
            top->property("controller").value<QObject*>()->property("active").toBool())
            return true;
        QTest::qWait(10);
    }
    return false;
}

namespace {
// List delegates have no QObject parent: search the visual tree.
QQuickItem* findItem(QQuickItem* root, const QString& objectName) {
    // Depth first, with the item itself before its children, so the first match wins. A null root
    // is accepted because item() passes a header or footer the page may not have.
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    return nullptr;
}
} // namespace

QQuickItem* UiFixture::item(const QString& objectName) const {
    QQuickItem* top = page();
    if (!top)
        return nullptr;
    if (QQuickItem* found = findItem(top, objectName))
        return found;
    // Tried after the page's own tree, so an item there wins over one of the same name in the
    // header or footer.
    for (const char* part : {"header", "footer"})
        if (QQuickItem* found = findItem(top->property(part).value<QQuickItem*>(), objectName))
            return found;
    return nullptr;
}

void UiFixture::tap(QQuickItem* target, qreal fx, qreal fy) {
    // A missing item gives no click and no error; it shows in whatever the caller waits for next.
    if (!target)
        return;
    // For a 100 by 40 item at scene position (20, 60), the default halves give (50, 20) locally
    // and a click at (70, 80).
    const QPointF local(target->width() * fx, target->height() * fy);
    const QPoint scene = target->mapToScene(local).toPoint();
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, scene);
}

void UiFixture::swipeRight() {
    const int y = m_window->height() / 2;
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, QPoint(40, y));
    // Eight moves of 40 pixels, from 80 to 360, make it a drag rather than a jump; the range fits
    // the 480-pixel phone width.
    for (int x = 80; x <= 360; x += 40)
        QTest::mouseMove(m_window, QPoint(x, y), 5);
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, QPoint(360, y), 5);
}

void UiFixture::key(Qt::Key key) {
    QTest::keyClick(m_window, key);
}

void UiFixture::typeText(const QString& text) {
    // Text must stay within Latin-1, as toLatin1() turns other characters into 0.
    for (const QChar c : text)
        QTest::keyClick(m_window, c.toLatin1());
}

bool UiFixture::waitIdle(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QQuickItem* top = page();
        QObject* controller = top ? top->property("controller").value<QObject*>() : nullptr;
        // A page without a controller counts as not idle, so the wait also covers a screen still
        // being set up.
        if (controller && !controller->property("bi_busy").toBool())
            return true;
        QTest::qWait(10);
    }
    return false;
}

QList<QVariantMap> UiFixture::callsOf(const QString& action) {
    QList<QVariantMap> found;
    for (const QJsonValue& call : m_demo->calls()) {
        const QJsonObject object = call.toObject();
        if (object.value(QStringLiteral("action")).toString() != action)
            continue;
        QVariantMap fields;
        // Fields arrive as pairs: [["a","1"],["b","2"]] becomes a = 1, b = 2. If a name repeats,
        // the later value stays.
        for (const QJsonValue& pair : object.value(QStringLiteral("fields")).toArray())
            fields.insert(pair.toArray().at(0).toString(), pair.toArray().at(1).toString());
        found.append(fields);
    }
    return found;
}

void UiFixture::screenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("MRV_SCREENSHOT_DIR");
    if (folder.isEmpty() || !m_window)
        return;
    QTest::qWait(400); // pictures from the file endpoint
    QDir().mkpath(folder);
    m_window->grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
