/*
 * Picks an address by density threshold: 300 dpi gets the 240 one.
 */
#include "framework/util/ImageSource.h"

QString ImageSource::forDensity(double dpi) const {
    if (dpi >= 320)
        return m_at320;
    if (dpi >= 240)
        return m_at240;
    return m_at160;
}
