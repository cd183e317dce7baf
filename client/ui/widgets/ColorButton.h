#pragma once

#include <QColor>
#include <QIcon>
#include <QToolButton>

namespace Zelvorin {

// A colour as a small framed swatch; a click lets the operator pick another in the colour dialog.
class ColorButton : public QToolButton
{
    Q_OBJECT

public:
    explicit ColorButton(const QColor& color, QWidget* parent = nullptr);

    QColor currentColor() const { return color; }

public slots:
    // Redraws the swatch and announces the colour, also when it did not change.
    void setColor(const QColor& color);
    void showColorDialog();

signals:
    void colorChanged(QColor color);

private:
    QColor color;
    QIcon swatchIcon;
};

} // namespace Zelvorin
