/*
 * Asks the session bus's screen saver service to hold off and keeps the cookie it answers with,
 * which release() hands back. Calls do not nest: one release() undoes any number of inhibit()
 * calls, and while active a repeated inhibit() is ignored along with its reason.
 */
#include "platform/device/ScreenSaverInhibitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>

namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

bool servicePresent() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService).value();
}
} // namespace

void ScreenSaverInhibitor::inhibit(const QString& reason) {
    if (m_active)
        return;
    // Set before the service is looked for, so with none present later calls return early until
    // release().
    m_active = true;
    if (!servicePresent())
        return;
    QDBusInterface screenSaver(kService, kPath, kService, QDBusConnection::sessionBus());
    const QDBusReply<quint32> reply =
        screenSaver.call(QStringLiteral("Inhibit"), QCoreApplication::applicationName(), reason);
    // An error reply leaves no cookie, so release() then sends nothing.
    m_haveCookie = reply.isValid();
    m_cookie = m_haveCookie ? reply.value() : 0;
}

void ScreenSaverInhibitor::release() {
    if (!m_active)
        return;
    m_active = false;
    if (!m_haveCookie)
        return;
    m_haveCookie = false;
    QDBusInterface screenSaver(kService, kPath, kService, QDBusConnection::sessionBus());
    screenSaver.call(QStringLiteral("UnInhibit"), m_cookie);
}
