#include "platform/navigation/ScreenStack.h"

#include <QRegularExpression>
#include <utility>

ScreenStack* ScreenStack::instance() {
    static ScreenStack* stack = new ScreenStack();
    return stack;
}

bool ScreenStack::screenExists(const QString& name) const {
    // Screen names are plain identifiers; anything else never reaches the resolver (it builds paths).
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch() && m_resolver && m_resolver(name);
}

QString ScreenStack::refusalMessage(const QString& name) {
    return QStringLiteral("A tela \"%1\" ainda não está disponível.").arg(name);
}

bool ScreenStack::push(const QString& name, const QVariantMap& data, Transition transition) {
    if (!screenExists(name)) {
        emit refused(name, refusalMessage(name));
        return false;
    }
    m_entries.push_back(Entry{name, data, nullptr});
    emit topChanged(Push, transition);
    return true;
}

void ScreenStack::pop(Transition transition) {
    if (m_entries.size() <= 1) {
        emit exitRequested();
        return;
    }
    std::vector<Entry> gone = takeEntriesAbove(depth() - 2);
    finishRemoval(gone);
    emit topChanged(Pop, transition);
}

void ScreenStack::popToFirst(Transition transition) {
    if (m_entries.size() <= 1)
        return;
    std::vector<Entry> gone = takeEntriesAbove(0);
    finishRemoval(gone);
    emit topChanged(Pop, transition);
}

bool ScreenStack::setFirst(const QString& name, const QVariantMap& data) {
    std::vector<Entry> entries;
    entries.push_back(Entry{name, data, nullptr});
    return replaceAll(std::move(entries));
}

bool ScreenStack::setFirstBelow(const QString& first, const QString& top) {
    std::vector<Entry> entries;
    entries.push_back(Entry{first, {}, nullptr});
    entries.push_back(Entry{top, {}, nullptr});
    return replaceAll(std::move(entries));
}

// Every entry goes and the new ones take the stack, in one change of the top; nothing changes when one
// of them names no screen.
bool ScreenStack::replaceAll(std::vector<Entry> entries) {
    for (const Entry& entry : entries)
        if (!screenExists(entry.name)) {
            emit refused(entry.name, refusalMessage(entry.name));
            return false;
        }
    std::vector<Entry> gone = takeEntriesAbove(-1);
    for (Entry& entry : entries)
        m_entries.push_back(std::move(entry));
    if (!gone.empty())
        finishRemoval(gone);
    emit topChanged(Push, NoTransition);
    return true;
}

QStringList ScreenStack::names() const {
    QStringList list;
    for (const Entry& entry : m_entries)
        list.append(entry.name);
    return list;
}

void ScreenStack::keep(qsizetype index, QObject* object) {
    std::unique_ptr<QObject> owned(object);
    if (!hasEntry(index))
        return;
    std::unique_ptr<QObject>& slot = m_entries[size_t(index)].kept;
    if (slot.get() == object) {
        owned.release(); // kept already
        return;
    }
    // The old object goes only once the new one is in place: its destruction sees a consistent entry.
    std::unique_ptr<QObject> previous = std::exchange(slot, std::move(owned));
}

QObject* ScreenStack::kept(qsizetype index) const {
    return hasEntry(index) ? m_entries[size_t(index)].kept.get() : nullptr;
}

QObject* ScreenStack::takeKept(qsizetype index) {
    return hasEntry(index) ? m_entries[size_t(index)].kept.release() : nullptr;
}

std::vector<ScreenStack::Entry> ScreenStack::takeEntriesAbove(qsizetype index) {
    std::vector<Entry> gone;
    while (depth() - 1 > index) {
        gone.push_back(std::move(m_entries.back()));
        m_entries.pop_back();
    }
    return gone;
}

// The stack already holds what remains, so what a kept object does as it goes sees the stack as it is.
void ScreenStack::finishRemoval(std::vector<Entry>& gone) {
    QStringList names;
    for (Entry& entry : gone) {
        entry.kept.reset();
        names.append(entry.name);
    }
    emit removed(names);
}
