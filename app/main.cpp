/*
 * Takes a launch from its arguments to the event loop. Help, version and usage errors end it
 * first, then the data folder is settled, and SingleInstance decides whether this process goes on
 * or has passed its arguments to a running one. Only a primary process opens the window system and
 * loads the screen. Arguments of later launches come in through InstanceServer and reach
 * Main::onInvoke, as those of the first launch do.
 */
#include "Main.h"
#include "CommandLine.h"
#include "InstanceServer.h"
#include "SingleInstance.h"
#include "util/DadosLocais.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>
#include <cstdlib>

namespace {
// For the cold-start benchmark: prints "ready MS" on the first frame that shows favourite rows, then
// leaves.
void reportFirstFavouritesFrame(QQuickWindow* window, const QElapsedTimer& clock) {
    // The window as context object makes the handler run in the window's thread, since
    // frameSwapped can come from the render thread. The clock is held by reference and must
    // outlive the event loop.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, &clock] {
        const auto* list = window->findChild<QObject*>(QStringLiteral("listagem"));
        // Frames drawn before the list exists or has rows are passed over; the connection stays
        // and the next frame is tested again.
        if (!list || list->property("count").toInt() <= 0)
            return;
        std::printf("ready %lld\n", static_cast<long long>(clock.elapsed()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
}

void print(FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Whether a window system is named at all; one that is named but cannot be reached is caught while the
// application object opens it.
bool displayNamed(int argc, char** argv) {
    // A variable that is set but empty counts as not set.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

// Opening the window system ends the process when it fails; say how to run the client instead.
QtMessageHandler previousHandler = nullptr;
void noDisplayGuard(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        previousHandler(type, context, message);
        return;
    }
    print(stderr, message + QLatin1Char('\n') + CommandLine::noDisplayText());
    // Leaves without the abort that Qt runs after a fatal message, and without destructors of
    // half-made objects. Nothing is flushed here, so print() has to flush by itself.
    std::_Exit(1);
}

void bringToFront(QQuickWindow* window) {
    // show() alone would keep a minimized window minimized.
    if (window->windowState() & Qt::WindowMinimized)
        window->showNormal();
    window->show();
    window->raise();
    window->requestActivate();
}
} // namespace

int main(int argc, char* argv[]) {
    // Started before the arguments are read, so the probe's figure includes parsing, the instance
    // claim and the QML load.
    QElapsedTimer clock;
    clock.start();
    const CommandLine line = CommandLine::parse(CommandLine::argumentsOf(argc, argv));
    switch (line.action) {
    case CommandLine::Action::Help:
        print(stdout, CommandLine::helpText());
        return 0;
    case CommandLine::Action::Version:
        print(stdout, CommandLine::versionText());
        return 0;
    case CommandLine::Action::UsageError:
        print(stderr, QStringLiteral("merovantv: %1\nTry merovantv --help.\n").arg(line.error));
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    QCoreApplication::setApplicationName(QStringLiteral("merovantv"));
    QCoreApplication::setOrganizationName(QStringLiteral("MerovanTV"));
    if (!line.dataDir.isEmpty()) {
        const QString folder = QDir(line.dataDir).absolutePath();
        QDir().mkpath(folder);
        DadosLocais::setDirectory(folder);
    }

    SingleInstance instance(DadosLocais::directory());
    instance.setLinkFallback(line.dataDir.isEmpty());
    QString error;
    // Claimed before the display check, so a launch without a display can still hand its arguments
    // over.
    switch (instance.claim(line.invocation, &error)) {
    case SingleInstance::Claim::HandedOver:
        return 0;
    case SingleInstance::Claim::Failed:
        print(stderr, QStringLiteral("merovantv: %1\n").arg(error));
        return 1;
    case SingleInstance::Claim::Primary:
        break;
    }

    if (!displayNamed(argc, argv)) {
        print(stderr, CommandLine::noDisplayText());
        return 1;
    }
    // The guard covers only the construction of the application object; fatal messages after that
    // go to the earlier handler again.
    previousHandler = qInstallMessageHandler(noDisplayGuard);
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("MerovanTV"));
    QGuiApplication::setDesktopFileName(QStringLiteral("merovantv"));

    Main::startUp({line.backend, line.site});
    QQmlApplicationEngine engine;
    Main::prepareEngine(engine);
    // The link of the launch comes before the home screen is first shown, so that it waits for the link.
    Main::onInvoke(line.invocation);
    QQuickWindow* window = Main::showFirstScreen(engine);
    if (!window)
        return 1;
    const auto answer = [window](InstanceServer* server) {
        QObject::connect(server, &InstanceServer::invoked, window, [window](const QStringList& arguments) {
            bringToFront(window);
            Main::onInvoke(arguments);
        });
    };
    // Not fatal: the client runs on without hearing later launches.
    if (InstanceServer* server = instance.listen(&app, &error))
        answer(server);
    else
        print(stderr, QStringLiteral("merovantv: later launches cannot reach this client: %1\n").arg(error));
    if (InstanceServer* links = instance.listenForLinks(&app))
        answer(links);
    if (line.startupProbe)
        reportFirstFavouritesFrame(window, clock);
    return app.exec();
}
