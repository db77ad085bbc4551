/*
 * Keeps resume positions as a list of texts in the settings store. posicao and grava both go
 * through read, which parses each text and drops malformed and repeated ones, and both apply
 * worthResuming, so a place is judged when written and again when asked for. Nothing is cached
 * here: each call goes back to the store.
 */
#include "util/PosicoesMidia.h"

#include "util/DadosLocais.h"

#include <algorithm>
#include <cmath>

bool PosicoesMidia::worthResuming(double seconds, double duracao) {
    if (!std::isfinite(seconds) || !std::isfinite(duracao) || duracao < MIN_DURATION_SECONDS)
        return false;
    // The longer of the two ends wins: at 120 s, 5% is 6 s, so the last 10 s count; at 3600 s it
    // is the last 180 s, and 3420 is already too late.
    const double endLength = qMax(END_SECONDS, duracao * END_SHARE);
    return seconds >= MIN_POSITION_SECONDS && seconds < duracao - endLength;
}

std::optional<double> PosicoesMidia::posicao(const QString& cdMidia, double duracao) {
    if (cdMidia.isEmpty())
        return std::nullopt;
    for (const Entry& entry : read())
        if (entry.cdMidia == cdMidia)
            return worthResuming(entry.seconds, duracao) ? std::optional(entry.seconds) : std::nullopt;
    return std::nullopt;
}

void PosicoesMidia::grava(const QString& cdMidia, double seconds, double duracao) {
    // The first "=" ends the code in a stored text, so a code containing one would be read back
    // cut short.
    if (cdMidia.isEmpty() || cdMidia.contains(QLatin1Char('=')))
        return;
    const QList<Entry> stored = read();
    QList<Entry> entries;
    if (worthResuming(seconds, duracao))
        entries.append({cdMidia, seconds});
    // The medium's old entry is left out and its new one already leads, so a full list loses its
    // oldest.
    for (const Entry& entry : stored)
        if (entry.cdMidia != cdMidia && entries.size() < MAX_MEDIA)
            entries.append(entry);
    const QStringList list = texts(entries);
    // Leaving a medium never resumed, or where it was, costs no sync of the device.
    const QVariant before = DadosLocais::retornar(KEY);
    // A missing key reads as "" rather than a list, which here equals an empty list.
    const bool unchanged =
        before.typeId() == QMetaType::QStringList ? before.toStringList() == list : list.isEmpty();
    if (!unchanged)
        DadosLocais::gravar(QVariantMap{{KEY, list}});
}

QList<PosicoesMidia::Entry> PosicoesMidia::read() {
    const QVariant value = DadosLocais::retornar(KEY);
    QList<Entry> entries;
    if (value.typeId() != QMetaType::QStringList)
        return entries;
    for (const QString& text : value.toStringList()) {
        const std::optional<Entry> entry = parse(text);
        const bool seen = entry && std::any_of(entries.cbegin(), entries.cend(), [&](const Entry& other) {
                              return other.cdMidia == entry->cdMidia;
                          });
        if (entry && !seen)
            entries.append(*entry);
    }
    return entries;
}

std::optional<PosicoesMidia::Entry> PosicoesMidia::parse(const QString& text) {
    const qsizetype separator = text.indexOf(QLatin1Char('='));
    if (separator <= 0)
        return std::nullopt;
    bool ok = false;
    const double seconds = text.mid(separator + 1).toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return Entry{text.left(separator), seconds};
}

QStringList PosicoesMidia::texts(const QList<Entry>& entries) {
    QStringList list;
    for (const Entry& entry : entries)
        list.append(entry.cdMidia + QLatin1Char('=') + QString::number(entry.seconds, 'f', 1));
    return list;
}
