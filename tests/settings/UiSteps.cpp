/*
 * Drives the shown screen through the UI fixture: a step finds an item, sends the tap, key or text
 * and, where it leads to another screen, waits for that page. A missed page reports where(), which
 * joins the page, the stack and the banner. The checks return from the step itself, so by default
 * the calling test runs on after a failure.
 */
#include "UiSteps.h"

#include "platform/navigation/ScreenStack.h"
#include "util/DadosLocais.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

QObject* UiSteps::controller() const {
    return m_ui.page() ? m_ui.page()->property("controller").value<QObject*>() : nullptr;
}

QString UiSteps::banner() const {
    return controller() ? controller()->property("lb_error").toString() : QString();
}

QString UiSteps::where() const {
    return QStringLiteral("shown: %1; stack: %2; banner: \"%3\"")
        .arg(m_ui.pageName(), ScreenStack::instance()->names().join(QStringLiteral(" > ")), banner());
}

void UiSteps::tapTo(QQuickItem* target, const QString& screen) {
    QVERIFY(target);
    QTRY_VERIFY(target->isVisible());
    m_ui.tap(target);
    QVERIFY2(m_ui.waitForPage(screen), qPrintable(where()));
    QVERIFY(m_ui.waitIdle());
}

void UiSteps::tapTo(const QString& control, const QString& screen) {
    tapTo(m_ui.item(control), screen);
}

void UiSteps::backKeyTo(const QString& screen) {
    m_ui.key(Qt::Key_Escape);
    QVERIFY2(m_ui.waitForPage(screen), qPrintable(where()));
}

void UiSteps::typeInto(const QString& field, const QString& text) {
    // The item taking the input is named after the field: "ti_usuario" looks up
    // "ti_usuario_field".
    QQuickItem* input = m_ui.item(field + QStringLiteral("_field"));
    QVERIFY2(input, qPrintable(field));
    input->forceActiveFocus();
    input->setProperty("text", QString());
    m_ui.typeText(text);
}

QString UiSteps::stored(const QString& key) {
    return DadosLocais::retornar(key).toString();
}

QString UiSteps::textOf(QQuickItem* item) {
    return UiFixture::textOf(item);
}

bool UiSteps::shown(QQuickItem* item) {
    return UiFixture::shown(item);
}
