#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

// The application's stack of screens. It keeps each entry's name and data object; only the top entry is
// shown, and a screen that returns to the top is built anew from its entry (the QML host listens to
// topChanged). A push of a name that no screen answers to is refused, so nothing blank is ever shown.
class ScreenStack : public QObject {
    Q_OBJECT
    Q_PROPERTY(int depth READ depth NOTIFY topChanged)
    Q_PROPERTY(QString topName READ topName NOTIFY topChanged)
    Q_PROPERTY(QVariantMap topData READ topData NOTIFY topChanged)
public:
    enum Transition { Slide, Zoom, Fade, NoTransition };
    Q_ENUM(Transition)
    enum Operation { Push, Pop };
    Q_ENUM(Operation)

    struct Entry {
        QString name;
        QVariantMap data;
    };
    // Whether a screen of that name can be built.
    using ScreenResolver = std::function<bool(const QString& name)>;

    using QObject::QObject;
    static ScreenStack* instance();

    void setScreenResolver(ScreenResolver resolver) { m_resolver = std::move(resolver); }
    bool screenExists(const QString& name) const;

    Q_INVOKABLE bool push(const QString& name, const QVariantMap& data = {}, Transition transition = Slide);
    // Pops the top; on the first screen there is nothing to pop back to, so the application is asked to
    // leave (the back key's default at the first screen).
    Q_INVOKABLE void pop(Transition transition = Slide);
    Q_INVOKABLE void popToFirst(Transition transition = Slide);
    // Drops every entry and makes name the first screen.
    Q_INVOKABLE bool setFirst(const QString& name, const QVariantMap& data = {});

    int depth() const { return int(m_entries.size()); }
    QString topName() const { return m_entries.isEmpty() ? QString() : m_entries.last().name; }
    QVariantMap topData() const { return m_entries.isEmpty() ? QVariantMap() : m_entries.last().data; }
    Q_INVOKABLE QStringList names() const;

    // The refusal text for a screen that does not exist.
    static QString refusalMessage(const QString& name);

signals:
    void topChanged(ScreenStack::Operation operation, ScreenStack::Transition transition);
    void refused(const QString& name, const QString& message);
    void exitRequested();

private:
    QList<Entry> m_entries;
    ScreenResolver m_resolver;
};
