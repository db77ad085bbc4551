// The cold-start peer: the least a Qt Quick program does to show a list, printing "ready MS" on its first
// frame with rows, as merovantv --startup-probe does.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>

int main(int argc, char* argv[]) {
    QElapsedTimer clock;
    clock.start();
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        Window {
            width: 480; height: 800; visible: true; color: "black"
            ListView {
                objectName: "listagem"
                anchors.fill: parent
                model: ["TV Aurora Notícias", "Canal Cultura Viva"]
                delegate: Text { text: modelData; color: "white"; height: 64 }
            }
        })");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        std::printf("ready %lld\n", static_cast<long long>(clock.elapsed()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
