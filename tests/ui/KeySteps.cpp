#include "KeySteps.h"

#include "UiFixture.h"
#include "platform/navigation/ScreenStack.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

QQuickItem* KeySteps::focused() const {
    return m_ui.window() ? m_ui.window()->activeFocusItem() : nullptr;
}

QString KeySteps::nameOf(QQuickItem* item) {
    for (QQuickItem* at = item; at; at = at->parentItem())
        if (!at->objectName().isEmpty() && at->objectName() != QLatin1String("focusFrame"))
            return at->objectName();
    return item ? QStringLiteral("<unnamed %1>").arg(QString::fromLatin1(item->metaObject()->className()))
                : QStringLiteral("<none>");
}

bool KeySteps::focusIsIn(const QString& objectName) const {
    for (QQuickItem* at = focused(); at; at = at->parentItem())
        if (at->objectName() == objectName)
            return true;
    return false;
}

bool KeySteps::tabTo(const QString& objectName, bool backwards) {
    for (int presses = 0; presses < 40; ++presses) {
        if (focusIsIn(objectName))
            return true;
        QTest::keyClick(m_ui.window(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return focusIsIn(objectName);
}

QStringList KeySteps::tabRound(bool backwards, int limit) {
    QStringList stops{focusedName()};
    QQuickItem* first = focused();
    for (int presses = 0; presses < limit; ++presses) {
        QTest::keyClick(m_ui.window(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        if (focused() == first)
            return stops;
        stops.append(focusedName());
    }
    stops.append(QStringLiteral("<no way round>"));
    return stops;
}

bool KeySteps::pressTo(const QString& control, const QString& screen) {
    if (!tabTo(control))
        return false;
    return keyTo(Qt::Key_Return, screen);
}

void KeySteps::down(int count) {
    for (int i = 0; i < count; ++i)
        QTest::keyClick(m_ui.window(), Qt::Key_Down);
}

bool KeySteps::keyTo(int key, const QString& screen) {
    QTest::keyClick(m_ui.window(), Qt::Key(key));
    return m_ui.waitForPage(screen) && m_ui.waitIdle();
}

QString KeySteps::where() const {
    return QStringLiteral("shown: %1; stack: %2; focus: %3")
        .arg(m_ui.pageName(), ScreenStack::instance()->names().join(QStringLiteral(" > ")), focusedName());
}

QAccessibleInterface* KeySteps::accessibleOf(QQuickItem* item) {
    return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
}

QString KeySteps::describe(QAccessibleInterface* node) {
    if (!node)
        return QStringLiteral("<no interface>");
    const QString description = node->text(QAccessible::Description);
    return QStringLiteral("%1 \"%2\"%3")
        .arg(QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(node->role())),
             node->text(QAccessible::Name),
             description.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(description));
}
