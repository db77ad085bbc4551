/*
 * Parses and prints the run settings through one table, so that merge and text agree on names and
 * order. A new setting needs its member and a row in FIELDS.
 */
#include "content/ContentSettings.h"

#include <QStringList>

namespace {
struct Field {
    const char* name;
    int ContentSettings::*member;
    int min;
    int max;
};
// Both limits are inclusive: pieceSeconds=60 is accepted and pieceSeconds=61 is refused.
constexpr Field FIELDS[] = {{"pieceSeconds", &ContentSettings::pieceSeconds, 0, 60},
                            {"programmeSeconds", &ContentSettings::programmeSeconds, 1, 24 * 3600},
                            {"keepSeconds", &ContentSettings::keepSeconds, 10, 24 * 3600},
                            {"refusedFirst", &ContentSettings::refusedFirst, 0, 1}};
} // namespace

bool ContentSettings::merge(const QString& items, QString* error) {
    // Items go into a copy that replaces the settings only after the last one has passed, so a bad
    // third item also discards the first two. A name given twice takes its later value.
    ContentSettings merged = *this;
    for (const QString& item : items.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = item.section(QLatin1Char('='), 0, 0).trimmed();
        const QString text = item.section(QLatin1Char('='), 1).trimmed();
        const Field* field = nullptr;
        for (const Field& candidate : FIELDS)
            if (name == QLatin1String(candidate.name))
                field = &candidate;
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!field || !ok || value < field->min || value > field->max) {
            *error = QStringLiteral("bad content setting \"%1\"").arg(item.trimmed());
            return false;
        }
        merged.*(field->member) = value;
    }
    *this = merged;
    return true;
}

QString ContentSettings::text() const {
    QStringList items;
    for (const Field& field : FIELDS)
        items.append(QStringLiteral("%1=%2").arg(QLatin1String(field.name)).arg(this->*(field.member)));
    return items.join(QLatin1Char(';'));
}
