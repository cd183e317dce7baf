#pragma once

#include <QColor>
#include <QPushButton>

// The painted cross that closes a toast; its text is never drawn.
class CloseButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CloseButton(QWidget* parent = nullptr);

    QColor color() const;
    void setColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor crossColor;
};
