#include "Main.h"

#include "Brivane.h"
#include "BuildConfig.h"
#include "components/AppImages.h"
#include "platform/device/Device.h"
#include "platform/navigation/ScreenStack.h"
#include "views/ScreenRegistry.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

void Main::startUp(const Options& options) {
    const QString backend =
        options.backend.isEmpty() ? QString::fromLatin1(BuildConfig::backendUrl) : options.backend;
    const QString site = options.site.isEmpty() ? QString::fromLatin1(BuildConfig::siteUrl) : options.site;
    Brivane::startUp(backend, site);
    // Touch arrives as gestures: the device layer recognises swipes on the window it is given.
    QGuiApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, true);
    Brivane::imgTitulo = AppImages::source(QStringLiteral("titulo"));
    Brivane::imgTituloBack = AppImages::source(QStringLiteral("titulo_back"));
    Brivane::imgAssistenteBackground = AppImages::source(QStringLiteral("assistente_fundo"));
    Brivane::imgAssistenteLogo = AppImages::source(QStringLiteral("assistente_logo"));
}

void Main::prepareEngine(QQmlApplicationEngine& engine) {
    QQuickStyle::setStyle(QStringLiteral("Material"));
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    ScreenRegistry::install();
}

QQuickWindow* Main::showFirstScreen(QQmlApplicationEngine& engine) {
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/MerovanTV/Views/AppWindow.qml")));
    auto* window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window)
        return nullptr;
    ScreenStack* stack = ScreenStack::instance();
    Device* device = Device::instance();
    device->attachWindow(window);
    device->setBackDefault([stack] { stack->pop(); });
    static bool exitConnected = false;
    if (!exitConnected)
        QObject::connect(stack, &ScreenStack::exitRequested, QCoreApplication::instance(),
                         &QCoreApplication::quit);
    exitConnected = true;
    stack->setFirst(FIRST_SCREEN);
    return window;
}
