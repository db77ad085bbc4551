#pragma once

#include "communication/DemoProcess.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class ScreenController;

// What every settings test starts from: one demo service for the program, and for each case an empty
// store of its own, the application state as at start-up against that service, and a stack holding
// only the home screen. Every screen name resolves, so pushes are seen without pages.
class SettingsFixture {
public:
    SettingsFixture();

    bool demoRunning() const { return m_demo.isRunning(); }
    QString demoError() const { return m_demo.error(); }
    DemoProcess& demo() { return m_demo; }

    // A fresh case: empty store, state reset and started up, faults off, call log emptied.
    void startCase();

    // The backend calls of an action the service has seen since the case started.
    QList<QJsonObject> callsOf(const QString& action);
    // A field of a call, as sent.
    static QString field(const QJsonObject& call, const QString& name);

    // The stored text under key.
    static QString stored(const QString& key);
    // The screen names on the stack, first to top.
    static QStringList stackNames();

    // Waits until the controller's busy indicator is off.
    static bool waitIdle(const ScreenController& controller, int timeoutMs = 20000);

private:
    // The tests read the password digests and access codes sent.
    DemoProcess m_demo{QString(), {QStringLiteral("--log-secrets")}};
    std::unique_ptr<QTemporaryDir> m_store;
};
