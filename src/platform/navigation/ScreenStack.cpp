#include "platform/navigation/ScreenStack.h"

#include <QRegularExpression>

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
    m_entries.append(Entry{name, data});
    emit topChanged(Push, transition);
    return true;
}

void ScreenStack::pop(Transition transition) {
    if (m_entries.size() <= 1) {
        emit exitRequested();
        return;
    }
    const QString name = m_entries.takeLast().name;
    emit removed({name});
    emit topChanged(Pop, transition);
}

void ScreenStack::popToFirst(Transition transition) {
    if (m_entries.size() <= 1)
        return;
    const QStringList gone = namesAbove(0);
    m_entries.resize(1);
    emit removed(gone);
    emit topChanged(Pop, transition);
}

bool ScreenStack::setFirst(const QString& name, const QVariantMap& data) {
    if (!screenExists(name)) {
        emit refused(name, refusalMessage(name));
        return false;
    }
    const QStringList gone = namesAbove(-1);
    m_entries = {Entry{name, data}};
    if (!gone.isEmpty())
        emit removed(gone);
    emit topChanged(Push, NoTransition);
    return true;
}

QStringList ScreenStack::names() const {
    QStringList list;
    for (const Entry& entry : m_entries)
        list.append(entry.name);
    return list;
}

QStringList ScreenStack::namesAbove(qsizetype index) const {
    QStringList list;
    for (qsizetype i = m_entries.size() - 1; i > index; --i)
        list.append(m_entries.at(i).name);
    return list;
}
