#include "Main.h"
#include "util/DadosLocais.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>

namespace {
// For the cold-start benchmark: prints "ready MS" on the first frame that shows favourite rows, then
// leaves.
void reportFirstFavouritesFrame(QQuickWindow* window, const QElapsedTimer& clock) {
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, &clock] {
        const auto* list = window->findChild<QObject*>(QStringLiteral("listagem"));
        if (!list || list->property("count").toInt() <= 0)
            return;
        std::printf("ready %lld\n", static_cast<long long>(clock.elapsed()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
}
} // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer clock;
    clock.start();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("merovantv"));
    QGuiApplication::setOrganizationName(QStringLiteral("MerovanTV"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("MerovanTV"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("MerovanTV Mobile"));
    parser.addHelpOption();
    const QCommandLineOption backend(QStringLiteral("backend"), QStringLiteral("Backend address."),
                                     QStringLiteral("URL"));
    const QCommandLineOption site(QStringLiteral("site"), QStringLiteral("The service's web address."),
                                  QStringLiteral("URL"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Folder of the settings store."), QStringLiteral("DIR"));
    const QCommandLineOption probe(
        QStringLiteral("startup-probe"),
        QStringLiteral("Print the time to the first frame with favourites, then quit."));
    parser.addOptions({backend, site, dataDir, probe});
    parser.process(app);

    if (parser.isSet(dataDir)) {
        const QString folder = QDir(parser.value(dataDir)).absolutePath();
        QDir().mkpath(folder);
        DadosLocais::setDirectory(folder);
    }
    Main::startUp({parser.value(backend), parser.value(site)});

    QQmlApplicationEngine engine;
    Main::prepareEngine(engine);
    QQuickWindow* window = Main::showFirstScreen(engine);
    if (!window)
        return 1;
    if (parser.isSet(probe))
        reportFirstFavouritesFrame(window, clock);
    return app.exec();
}
