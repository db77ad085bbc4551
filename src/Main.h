#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QObject;
class QQmlApplicationEngine;
class QQuickWindow;

class BackendResponse;

// The application object: it starts the system before the first screen exists, then shows the screen
// stack in a window that plays a phone (480 x 800, portrait) with the home screen first, and answers
// the links it is invoked with by opening the player on the channel or medium they name.
class Main {
public:
    struct Options {
        QString backend; // the backend address (path /sistema/backend)
        QString site;    // the service's web address
    };

    // The start-up, before any screen: no domain code, the settings, the version, the backend address
    // and sub-package, the state as the source of the backend calls' identity, touch input as gestures, the
    // application's images, the site and the name texts.
    static void startUp(const Options& options);
    // Allocator settings for a process that decodes video on worker threads (called by startUp).
    static void tuneAllocator();
    // The engine's import path, style and screen registry (also for tests that load the real QML).
    static void prepareEngine(QQmlApplicationEngine& engine);
    // Loads the window, wires the back key and the stack's exit, and shows the home screen.
    static QQuickWindow* showFirstScreen(QQmlApplicationEngine& engine);
    // The stack starts again with the home screen, or, when the first-run wizard must run, with the
    // wizard shown above it: home only shows when the wizard leaves.
    static void showHome();

    // An invocation, at launch (before the first screen is shown) or while running: the arguments after
    // the options (the first one is the link). A player on top is stopped and the stack goes back to its
    // first screen; a link naming "midia_N" or "canal_N" brings the home screen back to wait for it and
    // is looked up kLinkDelayMs later.
    static void onInvoke(const QStringList& arguments);
    // The delayed step: looks up what argumentosBrowser names and opens the player on it.
    static void carregaMidiaCanalBrowser();
    // What a link names: the first "/" followed by "midia_" or "canal_" and decimal digits, without the
    // "/"; none without such a part.
    static std::optional<QString> itemDoLink(const QString& argument);

    static inline const QString FIRST_SCREEN = QStringLiteral("MainView");
    static inline const QString PLAYER_SCREEN = QStringLiteral("Player");
    static constexpr int kLinkDelayMs = 500;
    static constexpr int kFinalReportWaitMs = 3000;

    // The end of the application (the stack asked for it): once the final viewing reports are answered.
    static void quitAfterFinalReports();

private:
    static QObject* linkContext();
    static void watchLinkPlayer();
    static void stopPlayerOnTop();
    static void showLinkWait();
    static void hs_browser_result(quint64 epoch, bool midia,
                                  const std::shared_ptr<BackendResponse>& response);

    // The invocation whose lookup counts; replies of older ones are dropped. A burst of invocations
    // within the delay sends one lookup, for the newest link.
    static inline quint64 s_linkEpoch = 0;
    static inline bool s_lookupSent = false;
    // The link flow is clearing the stack itself: a player taken off then does not end the application.
    static inline bool s_clearingForLink = false;
};
