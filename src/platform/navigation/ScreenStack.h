#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

// The application's stack of screens. It keeps each entry's name and data object; only the top entry is
// shown, and a screen that returns to the top is built anew from its entry (the QML host listens to
// topChanged). A push of a name that no screen answers to is refused, so nothing blank is ever shown.
//
// Since a covered screen's page is gone, an entry can own one object its screen keeps meanwhile (the
// player screen keeps an audio-only player that plays on). The object lives as long as the entry: it
// survives the entry being covered and uncovered, and is destroyed when the entry leaves the stack,
// however it goes (popped, popped to the first screen, replaced by a new first screen).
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
    // Drops every entry and makes first the first screen with top above it: only top is shown (first
    // is built when top is popped), so that first never shows for a moment before top covers it.
    bool setFirstBelow(const QString& first, const QString& top);
    // Asks the live screens to stop what plays on them now (the link flow does so before it clears the
    // stack, so that the removal finds nothing playing); screens answer through ScreenController.
    void requestStop() { emit stopRequested(); }

    int depth() const { return int(m_entries.size()); }
    QString topName() const { return m_entries.empty() ? QString() : m_entries.back().name; }
    QVariantMap topData() const { return m_entries.empty() ? QVariantMap() : m_entries.back().data; }
    Q_INVOKABLE QStringList names() const;

    // The entry at index (0 is the first screen) takes object over; one it kept before is destroyed.
    // With no entry there, object is destroyed at once.
    void keep(qsizetype index, QObject* object);
    // What the entry at index keeps, or null.
    QObject* kept(qsizetype index) const;
    // What the entry at index keeps, handed to the caller, who owns it from now on; null if nothing.
    QObject* takeKept(qsizetype index);

    // The refusal text for a screen that does not exist.
    static QString refusalMessage(const QString& name);

signals:
    void topChanged(ScreenStack::Operation operation, ScreenStack::Transition transition);
    void refused(const QString& name, const QString& message);
    void exitRequested();
    // Entries taken off the stack (by a pop, a pop to the first screen or a new first screen), top
    // first; sent before topChanged, while the stack already holds what remains.
    // The objects those entries kept are destroyed just before.
    void removed(const QStringList& names);
    void stopRequested();

private:
    struct Entry {
        QString name;
        QVariantMap data;
        std::unique_ptr<QObject> kept;
    };

    bool replaceAll(std::vector<Entry> entries);
    bool hasEntry(qsizetype index) const { return index >= 0 && index < depth(); }
    // The entries above index, taken off the stack, top first.
    std::vector<Entry> takeEntriesAbove(qsizetype index);
    // Destroys what the entries taken off kept, then tells which they were.
    void finishRemoval(std::vector<Entry>& gone);

    std::vector<Entry> m_entries;
    ScreenResolver m_resolver;
};
