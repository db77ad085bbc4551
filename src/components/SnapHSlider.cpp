/*
 * Holds the slider's range, its taken value and, during a drag, a separate dragged value.
 * beginDrag copies the value, dragTo moves the copy between snap points, and endDrag stores it and
 * announces the choice. thumbValue() switches between the two by m_changing, so the order in which
 * that flag, the values and the signals change matters.
 */
#include "components/SnapHSlider.h"

#include <algorithm>
#include <cmath>

SnapHSlider::SnapHSlider(QObject* parent) : QObject(parent) {}

double SnapHSlider::nearestValidValue(double value, bool dragging, const QList<double>& snapArray,
                                      double minimum, double maximum) {
    // std::clamp needs ordered bounds, but the two are set one at a time: raising the minimum to
    // 20 while the maximum is still 10 clamps to 10..20 until the maximum follows.
    if (!dragging || snapArray.isEmpty())
        return std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum));
    double best = snapArray.first();
    for (double point : snapArray) {
        // The strict comparison keeps the earlier point on a tie: 15 between 10 and 20 gives 10.
        if (std::abs(point - value) < std::abs(best - value))
            best = point;
    }
    return best;
}

void SnapHSlider::setMinimum(double minimum) {
    setBound(m_minimum, minimum);
}

void SnapHSlider::setMaximum(double maximum) {
    setBound(m_maximum, maximum);
}

// A new range takes the value in.
void SnapHSlider::setBound(double& bound, double value) {
    if (std::isnan(value) || value == bound)
        return;
    bound = value;
    emit rangeChanged();
    // A value cut here does not come back when the range widens, so the range has to be set before
    // a value that needs it.
    storeValue(m_value);
    // The thumb's place depends on the range, so it must be announced even when the value stayed
    // the same.
    emit thumbValueChanged();
}

void SnapHSlider::setValue(double value) {
    if (std::isnan(value))
        return;
    storeValue(value);
}

void SnapHSlider::setStepSize(double step) {
    if (std::isnan(step) || step == m_stepSize)
        return;
    m_stepSize = step;
    emit stepSizeChanged();
}

void SnapHSlider::setSnapArray(const QList<double>& snapArray) {
    if (snapArray == m_snapArray)
        return;
    m_snapArray = snapArray;
    emit snapArrayChanged();
}

void SnapHSlider::setEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

double SnapHSlider::thumbPosition() const {
    const double span = m_maximum - m_minimum;
    // Written as a negation so that NaN is caught along with an empty or reversed range, before
    // the division.
    if (!(span > 0))
        return 0;
    // In 0..200 a thumb at 50 stands at 0.25. Snap points are not clamped, so one outside the
    // range needs the limit.
    return std::clamp((thumbValue() - m_minimum) / span, 0.0, 1.0);
}

QString SnapHSlider::dataTip() const {
    return m_format ? m_format(thumbValue()) : QString::number(thumbValue(), 'f', 2);
}

void SnapHSlider::setDataTipFormat(Format format) {
    m_format = std::move(format);
    emit thumbValueChanged();
}

void SnapHSlider::beginDrag() {
    if (!m_enabled || m_changing)
        return;
    m_changing = true;
    // From here thumbValue() reads m_dragValue; without the copy the thumb would jump to where the
    // previous drag ended.
    m_dragValue = m_value;
    emit changingChanged();
}

void SnapHSlider::dragTo(double value) {
    if (!m_changing || std::isnan(value))
        return;
    setDragValue(nearestValidValue(value, true, m_snapArray, m_minimum, m_maximum));
}

double SnapHSlider::valueAt(double position) const {
    return m_minimum + position * (m_maximum - m_minimum);
}

// The drag's value is taken as a value that was not dragged: clamped to the range.
void SnapHSlider::endDrag() {
    if (!m_changing)
        return;
    // Cleared first, so that handlers of valueChanged already see the drag as over. change comes
    // last, once the value is in place.
    m_changing = false;
    storeValue(m_dragValue);
    emit changingChanged();
    // Needed even if the value did not change: a thumb dragged beyond the range goes back to the
    // clamped value.
    emit thumbValueChanged();
    emit change();
}

void SnapHSlider::storeValue(double value) {
    const double valid = nearestValidValue(value, false, m_snapArray, m_minimum, m_maximum);
    if (valid == m_value)
        return;
    m_value = valid;
    emit valueChanged();
    // During a drag the thumb shows m_dragValue, so a value set by the owner is stored without
    // moving it; endDrag then replaces it.
    if (!m_changing)
        emit thumbValueChanged();
}

void SnapHSlider::setDragValue(double value) {
    if (value == m_dragValue)
        return;
    m_dragValue = value;
    emit thumbValueChanged();
}
