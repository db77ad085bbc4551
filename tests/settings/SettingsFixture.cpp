/*
 * Resets the application's static state before a case and reads back what the case did, from the
 * demo service's call log, the stored settings and the screen stack. The store directory,
 * Brivane's state and the stack are shared by the whole process, so startCase has to run before
 * each case, and one fixture at a time can be in use.
 */
#include "SettingsFixture.h"

#include "Brivane.h"
#include "Main.h"
#include "platform/navigation/ScreenStack.h"
#include "util/DadosLocais.h"
#include "views/ScreenController.h"

#include <QJsonArray>
#include <QtTest>

SettingsFixture::SettingsFixture() {
    ScreenStack::instance()->setScreenResolver([](const QString&) { return true; });
}

void SettingsFixture::startCase() {
    // Replacing m_store deletes the previous case's directory, so DadosLocais must be pointed at
    // the new one straight after.
    m_store = std::make_unique<QTemporaryDir>();
    DadosLocais::setDirectory(m_store->path());
    Brivane::reset();
    Main::startUp({m_demo.backendUrl(), m_demo.baseUrl()});
    ScreenStack::instance()->setFirst(Main::FIRST_SCREEN);
    m_demo.clearFaults();
    m_demo.clearCalls();
}

QList<QJsonObject> SettingsFixture::callsOf(const QString& action) {
    QList<QJsonObject> found;
    for (const QJsonValue& call : m_demo.calls())
        if (call.toObject().value(QStringLiteral("action")).toString() == action)
            found.append(call.toObject());
    return found;
}

QString SettingsFixture::field(const QJsonObject& call, const QString& name) {
    for (const QJsonValue& pair : call.value(QStringLiteral("fields")).toArray())
        if (pair.toArray().at(0).toString() == name)
            return pair.toArray().at(1).toString();
    return QString();
}

QString SettingsFixture::stored(const QString& key) {
    return DadosLocais::retornar(key).toString();
}

QStringList SettingsFixture::stackNames() {
    return ScreenStack::instance()->names();
}

bool SettingsFixture::waitIdle(const ScreenController& controller, int timeoutMs) {
    return QTest::qWaitFor([&] { return !controller.bi_busy(); }, timeoutMs);
}
