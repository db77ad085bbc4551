#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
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
    // Asks the live screens to stop what plays on them now (the link flow does so before it clears the
    // stack, so that the removal finds nothing playing); screens answer through ScreenController.
    void requestStop() { emit stopRequested(); }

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
    // Entries taken off the stack (by a pop, a pop to the first screen or a new first screen), top
    // first; sent before topChanged, while the stack already holds what remains.
    void removed(const QStringList& names);
    void stopRequested();

private:
    // The names of the entries above index, top first.
    QStringList namesAbove(qsizetype index) const;

    QList<Entry> m_entries;
    ScreenResolver m_resolver;
};
