#pragma once

#include <QString>

class QQmlApplicationEngine;
class QQuickWindow;

// The application object: it starts the system before the first screen exists, then shows the screen
// stack in a window that plays a phone (480 x 800, portrait) with the home screen first.
class Main {
public:
    struct Options {
        QString backend; // the backend address (path /sistema/backend)
        QString site;    // the service's web address
    };

    // The start-up, before any screen: no domain code, the settings, the version, the backend address
    // and sub-package, touch input as gestures, the application's images, the site and the name texts.
    static void startUp(const Options& options);
    // The engine's import path, style and screen registry (also for tests that load the real QML).
    static void prepareEngine(QQmlApplicationEngine& engine);
    // Loads the window, wires the back key and the stack's exit, and shows the home screen.
    static QQuickWindow* showFirstScreen(QQmlApplicationEngine& engine);

    static inline const QString FIRST_SCREEN = QStringLiteral("MainView");
};
