/*
 * Rebuilds in one painter the background that a widget's ancestors would show behind it, going
 * from the window inwards so that nearer ancestors cover farther ones.
 */
#include "ui/widgets/Backdrop.h"

#include <QList>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace Zelvorin {

void paintBackdrop(const QWidget& widget, QPainter& painter)
{
    // From the window down, as Qt paints the ancestors.
    painter.fillRect(widget.rect(), widget.palette().brush(QPalette::Window));
    QList<QWidget*> chain;
    for (QWidget* ancestor = widget.parentWidget(); ancestor;
         ancestor = ancestor->isWindow() ? nullptr : ancestor->parentWidget())
        chain.prepend(ancestor);
    for (QWidget* ancestor : std::as_const(chain)) {
        painter.save();
        // Moves the origin to the ancestor's top left corner: a widget at (30, 12) in it shifts by
        // (-30, -12), so the ancestor's rectangle lands where it lies behind the widget.
        painter.translate(-widget.mapTo(ancestor, QPoint(0, 0)));
        if (ancestor->isWindow() || ancestor->autoFillBackground())
            painter.fillRect(ancestor->rect(), ancestor->palette().brush(ancestor->backgroundRole()));
        if (ancestor->testAttribute(Qt::WA_StyledBackground)) {
            QStyleOption option;
            option.initFrom(ancestor);
            ancestor->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, ancestor);
        }
        painter.restore();
    }
}

} // namespace Zelvorin
