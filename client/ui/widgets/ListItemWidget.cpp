/*
 * Builds the frame of a selection row: one grid with captions in column 0, values in column 1 and
 * a vertical box of buttons in column 3. The constructor sets up the grid and the button box
 * first, and addCaption() and addValue() then fill the same grid at the row the caller names. The
 * dynamic properties set on the widgets are there for style sheet selectors to match.
 */
#include "ui/widgets/ListItemWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zelvorin {

ListItemWidget::ListItemWidget(const char* formName, const QSize& size, QWidget* parent)
    : QWidget(parent)
    , formGrid(new QGridLayout(this))
    , buttonLayout(new QVBoxLayout)
    , rowConnectButton(new QPushButton(tr("Connect"), this))
{
    if (objectName().isEmpty())
        setObjectName(QString::fromLatin1(formName));
    resize(size);
    setWindowTitle(QStringLiteral("Form"));

    formGrid->setHorizontalSpacing(0);
    rowConnectButton->setObjectName(QStringLiteral("connectButton"));
    rowConnectButton->setProperty("style", QStringLiteral("primary"));
    // Hidden explicitly, so that showing the row does not bring the button up along with it.
    rowConnectButton->hide();
    buttonLayout->addWidget(rowConnectButton);
    // The box spans rows 0 to 2, so the buttons stand beside three lines of labels.
    formGrid->addLayout(buttonLayout, 0, 3, 3, 1);
    formGrid->setColumnStretch(1, 1);
}

QLabel* ListItemWidget::addCaption(const char* objectName, const QString& text, int row)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(objectName));
    QFont bold = label->font();
    bold.setWeight(QFont::Bold);
    label->setFont(bold);
    label->setProperty("control", QStringLiteral("form"));
    label->setProperty("align", QStringLiteral("left"));
    formGrid->addWidget(label, row, 0);
    return label;
}

QLabel* ListItemWidget::addValue(const char* objectName, int row)
{
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setProperty("control", QStringLiteral("form"));
    label->setProperty("align", QStringLiteral("right"));
    formGrid->addWidget(label, row, 1);
    return label;
}

} // namespace Zelvorin
