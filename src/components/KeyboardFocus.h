#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>

// The one look of the keyboard focus, as the QML singleton KeyboardFocus: whether the indicator shows
// (the viewer moves with keys, not a pointer) and its colour, which stands out on the dark screens, on
// the producers' own colours and on the teal of a chosen row. Tab follows the order of the items among
// their parent's children; placeBefore and placeAfter set that order where the declaration cannot.
class KeyboardFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool inUse READ inUse NOTIFY inUseChanged)
    Q_PROPERTY(QColor color READ color CONSTANT)
    Q_PROPERTY(int width READ width CONSTANT)
public:
    explicit KeyboardFocus(QObject* parent = nullptr);
    static KeyboardFocus* create(QQmlEngine*, QJSEngine*);

    bool inUse() const;
    static QColor color() { return QColor(0xff, 0xd5, 0x4f); }
    static int width() { return 3; }

    // Moves item just before (after) its sibling in its parent's children.
    Q_INVOKABLE static void placeBefore(QQuickItem* item, QQuickItem* sibling);
    Q_INVOKABLE static void placeAfter(QQuickItem* item, QQuickItem* sibling);

signals:
    void inUseChanged();
};
