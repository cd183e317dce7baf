/*
 * Keeps one colour and draws it as the button's icon. A click opens a colour dialog without
 * blocking, and its accepted colour comes back through setColor, the one place that redraws and
 * emits the change.
 */
#include "ui/widgets/ColorButton.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace Zelvorin {

ColorButton::ColorButton(const QColor& color, QWidget* parent)
    : QToolButton(parent)
{
    setColor(color);
    connect(this, &QToolButton::clicked, this, &ColorButton::showColorDialog);
}

void ColorButton::setColor(const QColor& value)
{
    color = value;
    // Three quarters of the button's size, at most 15 pixels: a width of 16 gives 12, a width of
    // 100 gives 15.
    const QSize swatch(std::clamp(int(width() * 0.75), 0, 15), std::clamp(int(height() * 0.75), 0, 15));
    QPixmap pixmap(swatch);
    pixmap.fill(color);
    if (!swatch.isEmpty()) {
        QPainter painter(&pixmap);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawRect(0, 0, swatch.width(), swatch.height());
    }
    swatchIcon = QIcon(pixmap);
    setIcon(swatchIcon);
    emit colorChanged(color);
}

void ColorButton::showColorDialog()
{
    auto* dialog = new QColorDialog(color, this);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setModal(true);
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    connect(dialog, &QColorDialog::colorSelected, this, &ColorButton::setColor);
    // Either way of closing frees the dialog; rejecting it leaves the colour unchanged.
    connect(dialog, &QDialog::accepted, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::rejected, dialog, &QObject::deleteLater);
    dialog->show();
}

} // namespace Zelvorin
