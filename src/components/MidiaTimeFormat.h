#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The on-demand player's time texts (lb_tempo, lb_duracao): "MM:SS", or "HH:MM:SS" from one hour on.
// The screen reaches it as the QML singleton MidiaTimeFormat.
class MidiaTimeFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The fraction is dropped; every field is two digits (hours from 100 on keep their last two); a
    // time that is not a number or below 0 shows as 0.
    static QString hs_time_format(double seconds);

    Q_INVOKABLE QString format(double seconds) const { return hs_time_format(seconds); }
};
