/*
 * Reads and writes the sound settings as text in the local store, with no copy held in the object.
 * Key steps and wheel turns both end in setLevel, which rounds, stores and signals. The one state
 * held here is the part of a wheel notch not yet used.
 */
#include "components/PlayerVolume.h"

#include "util/DadosLocais.h"

#include <QQmlEngine>
#include <cmath>

PlayerVolume* PlayerVolume::instance() {
    static PlayerVolume* volume = new PlayerVolume();
    return volume;
}

PlayerVolume* PlayerVolume::create(QQmlEngine*, QJSEngine*) {
    PlayerVolume* volume = instance();
    // Without this the QML engine could delete the shared object, which instance() goes on handing
    // out.
    QQmlEngine::setObjectOwnership(volume, QQmlEngine::CppOwnership);
    return volume;
}

double PlayerVolume::parseLevel(const QString& stored) {
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return DEFAULT_LEVEL;
    return qBound(0.0, value, 1.0);
}

// Read from the store each time: a store opened again (another folder, a restart in tests) is what
// counts, and the value is a lookup in the open store.
double PlayerVolume::level() const {
    return parseLevel(DadosLocais::retornar(KEY_LEVEL).toString());
}

bool PlayerVolume::muted() const {
    return DadosLocais::retornar(KEY_MUTED).toString() == QLatin1String("true");
}

void PlayerVolume::setLevel(double level) {
    // 0.52 / 0.05 = 10.4 rounds to 10 steps, stored as 0.5. NaN or infinity counts as 0.
    const double steps = std::isfinite(level) ? std::round(qBound(0.0, level, 1.0) / STEP) : 0;
    const double value = qBound(0.0, steps * STEP, 1.0);
    // The margin of 0.0005 absorbs the rounding of the stored text. While muted, the same level is
    // written anyway, as that unmutes.
    if (std::abs(value - this->level()) < STEP / 100 && !muted())
        return;
    DadosLocais::gravar({{KEY_LEVEL, QString::number(value)}, {KEY_MUTED, QStringLiteral("false")}});
    emit changed();
}

void PlayerVolume::setMuted(bool muted) {
    if (muted == this->muted())
        return;
    DadosLocais::gravar(KEY_MUTED, muted ? QStringLiteral("true") : QStringLiteral("false"));
    emit changed();
}

void PlayerVolume::step(int steps) {
    // Zero must stop here: setLevel would unmute on a fraction of a notch.
    if (steps != 0)
        setLevel(level() + steps * STEP);
}

void PlayerVolume::wheel(int angleDelta) {
    m_wheelRest += angleDelta;
    // Division truncates toward zero, so both directions work alike: -150 gives one notch down and
    // leaves -30.
    const int notches = m_wheelRest / WHEEL_NOTCH;
    m_wheelRest -= notches * WHEEL_NOTCH;
    step(notches);
}
