#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class QAccessibleInterface;
class QQuickItem;
class UiFixture;

// The screens driven by keys alone, as a viewer with a keyboard or a remote takes them: Tab and
// Shift+Tab between controls, arrows within lists, Enter to press, Escape or Backspace to go back.
// And what a screen reader reads of them: the accessibility tree of the window.
class KeySteps {
public:
    explicit KeySteps(UiFixture& ui) : m_ui(ui) {}

    // The item with the keyboard focus, and the name a test gives it: its object name, or that of the
    // nearest named ancestor ("row2", "ti_pesquisar_field").
    QQuickItem* focused() const;
    static QString nameOf(QQuickItem* item);
    QString focusedName() const { return nameOf(focused()); }
    // Whether the focus is on the named item or inside it.
    bool focusIsIn(const QString& objectName) const;

    // Tab (or Shift+Tab) until the focus is on the named control; false after a whole round without it.
    bool tabTo(const QString& objectName, bool backwards = false);
    // The names of the focus stops Tab visits from the current one, once round, the current first.
    QStringList tabRound(bool backwards = false, int limit = 40);
    // Tab to the control, Enter, and wait for the screen it leads to.
    bool pressTo(const QString& control, const QString& screen);
    // Down arrow count times in the focused list.
    void down(int count);
    // The key, then the screen it leads to.
    bool keyTo(int key, const QString& screen);

    // The screens of the walk, each reached from a fresh home screen by keys alone (see route()).
    static QStringList routes();
    // Takes the route to its screen and waits for it to be idle with its rows in; false, with where(),
    // when a key did not lead on.
    bool route(const QString& name);
    // The screen a route ends on.
    static QString screenOf(const QString& route);

    // Where the focus is and what the window shows, for failure messages.
    QString where() const;

    // The accessible interface of an item, and a line for it: role, name, description.
    static QAccessibleInterface* accessibleOf(QQuickItem* item);
    static QString describe(QAccessibleInterface* node);

private:
    bool home(const QStringList& favoritos, const QVariantMap& more = {});
    bool wizard(const QString& domain = {});
    bool rows(int atLeast);
    bool player(int row);

    UiFixture& m_ui;
};
