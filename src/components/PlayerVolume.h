#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The viewer's sound level and mute, one for both players and kept in the settings store, so that the
// next viewing (and the next start) sounds as the last one was left. The level is 0..1 as the control
// shows it; the players hand the engine its square (level()² is how loud it sounds, the scale the ear
// hears as even steps). A stored value that is not a number is taken as the default; one out of range is
// brought into it.
class PlayerVolume : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double level READ level WRITE setLevel NOTIFY changed)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY changed)
    // What sounds: the level, or 0 while muted.
    Q_PROPERTY(double audible READ audible NOTIFY changed)
    Q_PROPERTY(double stepSize READ stepSize CONSTANT)
public:
    static inline const QString KEY_LEVEL = QStringLiteral("volumeNivel");
    static inline const QString KEY_MUTED = QStringLiteral("volumeMudo");
    static constexpr double DEFAULT_LEVEL = 1.0;
    // One key press or one notch of the wheel.
    static constexpr double STEP = 0.05;
    // A wheel's notch, in the eighths of a degree its events count.
    static constexpr int WHEEL_NOTCH = 120;

    static PlayerVolume* instance();
    static PlayerVolume* create(QQmlEngine*, QJSEngine*);

    double level() const;
    bool muted() const;
    double audible() const { return muted() ? 0.0 : level(); }
    static double stepSize() { return STEP; }

    // Brought into 0..1 and to whole steps, stored when it changed. A level set unmutes.
    void setLevel(double level);
    void setMuted(bool muted);
    Q_INVOKABLE void toggleMute() { setMuted(!muted()); }
    // steps steps up (negative: down).
    Q_INVOKABLE void step(int steps);
    // A wheel turned by angleDelta eighths of a degree (a notch is WHEEL_NOTCH): a step a notch, the
    // parts of a notch that high-resolution wheels send adding up.
    Q_INVOKABLE void wheel(int angleDelta);

    static double parseLevel(const QString& stored);

signals:
    void changed();

private:
    explicit PlayerVolume(QObject* parent = nullptr) : QObject(parent) {}

    int m_wheelRest = 0;
};
