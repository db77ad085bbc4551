/*
 * Keeps named fault settings, written as "name=value;name", in a table of strings behind one
 * mutex. Text is first read into a separate table, so malformed text changes nothing, and then
 * either replaces the settings or is merged into them. Values get their meaning only when asked
 * for, as a switch, a number or a count of uses left.
 */
#include "Faults.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>

bool Faults::read(const QString& faultText, QHash<QString, QString>& into, QString* error) {
    for (const QString& item : faultText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = item.trimmed();
        if (trimmed.isEmpty())
            continue;
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        const QString name = (equals < 0 ? trimmed : trimmed.left(equals)).trimmed();
        if (name.isEmpty() || name.contains(QLatin1Char(' '))) {
            if (error)
                *error = QStringLiteral("malformed fault setting \"%1\"").arg(trimmed);
            return false;
        }
        // A bare name means "true". Only the first equals sign splits, so "a=b=c" gives "b=c".
        // Decoding comes after the split at semicolons, so "a=x%3By" safely yields "x;y".
        const QString value = equals < 0 ? QStringLiteral("true") : trimmed.mid(equals + 1).trimmed();
        into.insert(name, QUrl::fromPercentEncoding(value.toUtf8()));
    }
    return true;
}

bool Faults::parse(const QString& faultText, QString* error) {
    QHash<QString, QString> values;
    if (!read(faultText, values, error))
        return false;
    std::lock_guard lock(m_mutex);
    m_values = std::move(values);
    return true;
}

bool Faults::merge(const QString& faultText, QString* error) {
    QHash<QString, QString> values;
    if (!read(faultText, values, error))
        return false;
    std::lock_guard lock(m_mutex);
    // Names in the new text overwrite their old values; the others stay.
    m_values.insert(values);
    return true;
}

void Faults::set(const QString& name, const QString& value) {
    std::lock_guard lock(m_mutex);
    m_values.insert(name, value);
}

void Faults::clear() {
    std::lock_guard lock(m_mutex);
    m_values.clear();
}

QString Faults::value(const QString& name) const {
    std::lock_guard lock(m_mutex);
    return m_values.value(name);
}

bool Faults::isOn(const QString& name) const {
    // value() takes the lock itself, so this method must not hold it: the mutex is not recursive.
    // An unset name gives an empty string and counts as off.
    const QString v = value(name).toLower();
    return v == QStringLiteral("true") || v == QStringLiteral("1") || v == QStringLiteral("yes") ||
           v == QStringLiteral("on");
}

double Faults::number(const QString& name, double defaultValue) const {
    bool ok = false;
    const double n = value(name).toDouble(&ok);
    return ok ? n : defaultValue;
}

QList<QPair<QString, QString>> Faults::startingWith(const QString& prefix) const {
    std::lock_guard lock(m_mutex);
    QList<QPair<QString, QString>> found;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        if (it.key().startsWith(prefix))
            found.append({it.key().mid(prefix.size()), it.value()});
    // A QHash has no fixed order; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

QString Faults::text() const {
    std::lock_guard lock(m_mutex);
    QStringList names = m_values.keys();
    names.sort();
    // Encoding turns a semicolon within a value into %3B, so read() can split the text again;
    // spaces are left readable.
    QStringList items;
    for (const QString& name : names)
        items.append(name + QLatin1Char('=') +
                     QString::fromUtf8(QUrl::toPercentEncoding(m_values.value(name), " ")));
    return items.join(QLatin1Char(';'));
}

// With "x.times=2", takeUse("x") gives true, true, then false; without that setting uses are
// unlimited. Check and decrement share one lock, so two threads cannot both take the last use.
bool Faults::takeUse(const QString& prefix) {
    std::lock_guard lock(m_mutex);
    const QString name = prefix + QStringLiteral(".times");
    if (!m_values.contains(name))
        return true;
    bool ok = false;
    const int left = m_values.value(name).toInt(&ok);
    if (!ok || left <= 0)
        return false;
    m_values.insert(name, QString::number(left - 1));
    return true;
}
