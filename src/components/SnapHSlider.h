#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

// The time slider of the on-demand player: while the user drags the thumb it snaps to the nearest of
// the seek points (snapArray), and the value is taken only when the drag ends (change()). Its owner
// reads changing so that it does not move the thumb under the user's finger. The look (track, thumb,
// data tip) is a skin that binds to it and reports the drag through beginDrag / dragTo / endDrag.
class SnapHSlider : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum NOTIFY rangeChanged)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum NOTIFY rangeChanged)
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(double stepSize READ stepSize WRITE setStepSize NOTIFY stepSizeChanged)
    Q_PROPERTY(QList<double> snapArray READ snapArray WRITE setSnapArray NOTIFY snapArrayChanged)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool changing READ changing NOTIFY changingChanged)
    // Where the thumb stands: the dragged value while changing, else the value.
    Q_PROPERTY(double thumbValue READ thumbValue NOTIFY thumbValueChanged)
    // The thumb's place along the track, 0 to 1.
    Q_PROPERTY(double thumbPosition READ thumbPosition NOTIFY thumbValueChanged)
    Q_PROPERTY(QString dataTip READ dataTip NOTIFY thumbValueChanged)
public:
    using Format = std::function<QString(double)>;

    explicit SnapHSlider(QObject* parent = nullptr);

    // The value a slider takes for value: while dragging the element of snapArray nearest to it (the
    // earlier one on a tie), not clamped; otherwise, or with no snap points, value clamped to the range.
    static double nearestValidValue(double value, bool dragging, const QList<double>& snapArray,
                                    double minimum, double maximum);

    double minimum() const { return m_minimum; }
    void setMinimum(double minimum);
    double maximum() const { return m_maximum; }
    void setMaximum(double maximum);
    double value() const { return m_value; }
    // A value set by the owner is clamped to the range; NaN is ignored.
    void setValue(double value);
    double stepSize() const { return m_stepSize; }
    void setStepSize(double step);
    QList<double> snapArray() const { return m_snapArray; }
    void setSnapArray(const QList<double>& snapArray);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool changing() const { return m_changing; }
    double thumbValue() const { return m_changing ? m_dragValue : m_value; }
    double thumbPosition() const;
    QString dataTip() const;
    // How the data tip shows a value (by default with two decimals).
    void setDataTipFormat(Format format);

    // The user's drag, as the skin reports it; nothing while disabled.
    Q_INVOKABLE void beginDrag();
    Q_INVOKABLE void dragTo(double value);
    // The value at a place along the track (0 to 1; outside it beyond the range).
    Q_INVOKABLE double valueAt(double position) const;
    Q_INVOKABLE void endDrag();

signals:
    void rangeChanged();
    void valueChanged();
    void stepSizeChanged();
    void snapArrayChanged();
    void enabledChanged();
    void changingChanged();
    void thumbValueChanged();
    // The user let go of the thumb: value holds what was chosen.
    void change();

private:
    void setBound(double& bound, double value);
    void storeValue(double value);
    void setDragValue(double value);

    double m_minimum = 0;
    double m_maximum = 10;
    double m_value = 0;
    double m_stepSize = 0.1;
    QList<double> m_snapArray;
    bool m_enabled = true;
    bool m_changing = false;
    double m_dragValue = 0;
    Format m_format;
};
