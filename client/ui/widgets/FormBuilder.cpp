/*
 * Builds forms as a two-column grid and sizes windows to what they show. The add methods of the
 * builder place their widgets at one shared row counter and then advance it, so the order of the
 * calls is the order on the page; the notice goes to row 0 instead. Fields pass through
 * setFormProperties, which leaves dynamic properties for the style sheet, and addApply goes
 * through primaryButton, addButtons and buttonRow.
 */
#include "ui/widgets/FormBuilder.h"

#include "ui/widgets/SwitchButton.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>

namespace Zelvorin {

// Style sheets read dynamic properties when a widget is polished, so call this before the widget
// is first shown; a later change needs a repolish.
void setFormProperties(QWidget* widget, const char* align)
{
    const bool isSwitch = qobject_cast<SwitchButton*>(widget) != nullptr;
    widget->setProperty("control", isSwitch ? QStringLiteral("switchbutton") : QStringLiteral("form"));
    widget->setProperty("align", QString::fromLatin1(align));
}

QPushButton* primaryButton(const QString& text, const char* objectName)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setProperty("style", QStringLiteral("primary"));
    return button;
}

// The row comes back without a parent: the caller must put it into a layout, which then gives the
// buttons their parent widget.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("buttonRow"));
    row->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (QPushButton* button : buttons)
        row->addWidget(button);
    return row;
}

void prefill(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    edit->selectAll();
}

void showWrapped(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
    QWidget* window = label->window();
    QLayout* layout = window->layout();
    if (!layout)
        return;
    // Applies the new text and visibility to the layout first, or the height measured next would
    // be that of the old message.
    layout->activate();
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(window->width())
                                                   : layout->totalMinimumSize().height();
    // Grows but never shrinks: a window 400 wide and 180 high that needs 210 becomes 400 x 210,
    // and a shorter message later leaves it so.
    if (needed > window->height())
        window->resize(window->width(), needed);
}

void fitTitle(QWidget* window)
{
    // Measured as the style sheet draws it; before its first show a window takes its size hint,
    // unless it was given a size.
    window->ensurePolished();
    const QSize size = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
    const int needed = window->fontMetrics().horizontalAdvance(window->windowTitle()) + TitleBarRoom;
    // A title 300 pixels wide needs 300 + 184 = 484: a window 400 wide is widened to 484 with its
    // height kept, one 500 wide is left alone.
    if (size.width() < needed)
        window->resize(needed, size.height());
}

// The new grid installs itself as the owner's layout, so the owner must not have one yet.
FormBuilder::FormBuilder(QWidget* owner, int firstRow)
    : FormBuilder(new QGridLayout(owner), firstRow)
{
}

// Keeps a plain pointer: the grid must outlive the builder. No horizontal spacing, so that a
// caption touches its field.
FormBuilder::FormBuilder(QGridLayout* grid, int firstRow)
    : layout(grid)
    , next(firstRow)
{
    layout->setColumnStretch(0, 0);
    layout->setColumnStretch(1, 1);
    layout->setHorizontalSpacing(0);
}

QGridLayout* FormBuilder::grid() const
{
    return layout;
}

int FormBuilder::row() const
{
    return next;
}

QLabel* FormBuilder::addField(const QString& caption, QWidget* field, const char* objectName)
{
    auto* label = new QLabel(caption);
    setFormProperties(label, "left");
    setFormProperties(field, "right");
    // "speed" names the field "speed" and its caption "speedLabel"; with a null name both stay
    // unnamed.
    if (objectName) {
        field->setObjectName(QString::fromLatin1(objectName));
        label->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Label"));
    }
    layout->addWidget(label, next, 0);
    layout->addWidget(field, next, 1);
    ++next;
    return label;
}

void FormBuilder::addWide(QWidget* widget)
{
    layout->addWidget(widget, next++, 0, 1, 2);
}

QLabel* FormBuilder::setNotice(const QString& richText)
{
    auto* notice = new QLabel;
    notice->setObjectName(QStringLiteral("notice"));
    notice->setTextFormat(Qt::RichText);
    notice->setText(richText);
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    layout->addWidget(notice, 0, 0, 1, 2);
    // Moves the counter off the notice, or the first field would land on it. Rows already placed
    // are not moved, so row 0 must be free.
    if (next == 0)
        next = 1;
    return notice;
}

void FormBuilder::addStretch()
{
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding), next++, 0);
}

QHBoxLayout* FormBuilder::addButtons(std::initializer_list<QPushButton*> buttons)
{
    QHBoxLayout* row = buttonRow(buttons);
    layout->addLayout(row, next++, 0, 1, 2);
    return row;
}

QPushButton* FormBuilder::addApply(const QString& text)
{
    QPushButton* apply = primaryButton(text, "applyButton");
    apply->setAutoDefault(true);
    apply->setDefault(true);
    addButtons({apply});
    return apply;
}

bool showsValue(const QDoubleSpinBox* spin, double value)
{
    const double clamped = std::clamp(value, spin->minimum(), spin->maximum());
    // The spin box rounds its own value through text in the same way, so an exact comparison
    // holds: with range 0 to 10 and 2 decimals, 3.14159 is compared as 3.14 and 12 as 10.
    return spin->value() == QString::number(clamped, 'f', spin->decimals()).toDouble();
}

} // namespace Zelvorin
