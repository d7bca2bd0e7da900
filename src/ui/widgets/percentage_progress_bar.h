#pragma once

#include <QWidget>

// The splash screen's bar: 250 × 16, rounded ends, the done part in the
// accent colour. Values outside 0..1 are clamped when drawn.
class PercentageProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit PercentageProgressBar(QWidget *parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    // The width of the done part as drawn.
    double drawnFraction() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_value = 0;
};
