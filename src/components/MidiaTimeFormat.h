#pragma once

#include <QString>

// The on-demand player's time texts (lb_tempo, lb_duracao): "MM:SS", or "HH:MM:SS" from one hour on.
class MidiaTimeFormat {
public:
    // The fraction is dropped; every field is two digits (hours from 100 on keep their last two); a
    // time that is not a number or below 0 shows as 0.
    static QString hs_time_format(double seconds);
};
