#pragma once

#include "ui/UiFixture.h"

#include <QString>

class QQuickItem;

// The steps the settings and wizard UI tests take on the real screens, as a person would.
class UiSteps {
public:
    explicit UiSteps(UiFixture& ui) : m_ui(ui) {}

    // The shown screen's controller and its error banner's text.
    QObject* controller() const;
    QString banner() const;
    // Where the test is, for failure messages: the screen shown, the stack's entries and the banner.
    QString where() const;

    // Taps the control and waits for the screen it leads to, with its busy indicator gone.
    void tapTo(QQuickItem* target, const QString& screen);
    void tapTo(const QString& control, const QString& screen);
    // The device's back key, then the screen it leads to.
    void backKeyTo(const QString& screen);
    // Focuses a NativeText's field, empties it and types text.
    void typeInto(const QString& field, const QString& text);

    static QString stored(const QString& key);
    static QString textOf(QQuickItem* item);
    static bool shown(QQuickItem* item);

private:
    UiFixture& m_ui;
};
