#pragma once

#include "DemoProcess.h"

#include <QJsonArray>
#include <QPointer>
#include <QQuickItem>
#include <QSize>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

// The application as a person meets it: merovantv-demo on loopback, a store of its own, the real
// window and QML. Each case starts again from the home screen with the store it gives.
class UiFixture {
public:
    // The display every case starts on: a phone's (a case may stand a desktop's in).
    static constexpr QSize kPhoneScreen{480, 800};

    UiFixture();
    ~UiFixture();

    bool start();
    QString error() const { return m_error; }
    DemoProcess& demo() { return *m_demo; }
    QQuickWindow* window() const { return m_window; }

    // The store starts with the wizard done ("1.0") plus values; the state is reloaded from it and the
    // home screen becomes the only screen again.
    // faults: the demo service's fault settings from the start of the case.
    void restart(const QVariantMap& values = {}, const QString& faults = {});

    // The screen shown (the top page) and its name.
    QQuickItem* page() const;
    QString pageName() const;
    // Waits until the named screen is shown and its transition has ended.
    bool waitForPage(const QString& name, int timeoutMs = 10000);
    // The item of the shown screen with that object name (nullptr when none).
    QQuickItem* item(const QString& objectName) const;
    QQuickItem* row(int index) const { return item(QStringLiteral("row%1").arg(index)); }

    // An item's text ("<none>" without the item), and whether it is there and visible.
    static QString textOf(QQuickItem* item) {
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    static bool shown(QQuickItem* item) { return item && item->isVisible(); }

    // A tap at a fraction of the item's width and height.
    void tap(QQuickItem* target, qreal fx = 0.5, qreal fy = 0.5);
    void swipeRight();
    void key(Qt::Key key);
    void typeText(const QString& text);
    // Waits until the shown screen's busy indicator is hidden.
    bool waitIdle(int timeoutMs = 15000);

    // The backend calls the demo service saw for an action, oldest first, each as its fields.
    QList<QVariantMap> callsOf(const QString& action);

    // Saves the window as NAME.png in MRV_SCREENSHOT_DIR, when that is set.
    void screenshot(const QString& name);

private:
    std::unique_ptr<DemoProcess> m_demo;
    QTemporaryDir m_store;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QString m_error;
};
