#pragma once

#include "ui/widgets/SvgWidgetPrivate.h"

#include <QRadioButton>

namespace Zelvorin {

// One tracking channel's signal-strength bar: a tall radio button painted as a level bar whose
// colour tells the acquisition state. Setters only store; the owner repaints on its timer.
class AgcMeterButton : public QRadioButton
{
    Q_OBJECT

public:
    explicit AgcMeterButton(QWidget* parent = nullptr);

    QString name() const { return nameText; }
    double level() const { return levelValue; }
    double maximum() const { return maximumValue; }
    bool acquireEnabled() const { return acquire; }
    bool saturated() const { return saturatedFlag; }
    bool aboveThreshold() const { return above; }
    bool inHysteresis() const { return hysteresis; }
    bool receiverConnected() const { return receiver; }
    // The bar's colour for the current flags and check.
    QColor barColor() const;
    // The empty share of the bar, 0 .. 1; 1 (no bar) for a broken maximum or level.
    double emptyShare() const;
    // Repaints when the bar's top moved by a pixel or its colour, name or icon changed. True when
    // a repaint was asked for.
    bool refresh();
    int paintCount() const { return paints; }

signals:
    void doubleClicked();

public slots:
    void setName(QString name);
    void setLevel(double level);
    void setMaximum(double max);
    void setAcquireEnabled(bool enabled);
    void setSaturated(bool saturated);
    void setAboveThreshold(bool aboveThreshold);
    void setInHysteresis(bool inHysteresis);
    void setReceiverConnected(bool connected);

    // The whole bar is the button, not only an indicator.
    bool hitButton(const QPoint& pos) const override;

protected:
    bool event(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString nameText = QStringLiteral("Channel");
    double maximumValue = 200.0;
    bool acquire = false;
    bool saturatedFlag = false;
    bool above = false;
    bool hysteresis = false;
    double levelValue = 0.0;
    bool receiver = false;
    // What a paint shows: compared at every frame, so kept as plain fields rather than text.
    struct Look
    {
        int top = -1;
        QRgb color = 0;
        bool checked = false;
        bool receiver = false;
        int width = 0;
        QString name;

        bool operator==(const Look& other) const
        {
            return top == other.top && color == other.color && checked == other.checked
                   && receiver == other.receiver && width == other.width && name == other.name;
        }
    };

    Look paintedLook;
    int paints = 0;
    Look look() const;
    SvgWidgetPrivate receiverIcon;
};

} // namespace Zelvorin
