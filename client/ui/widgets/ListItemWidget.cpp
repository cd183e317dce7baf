#include "ui/widgets/ListItemWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zelvorin {

ListItemWidget::ListItemWidget(const char* formName, const QSize& size, QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
    , m_buttonColumn(new QVBoxLayout)
    , m_connectButton(new QPushButton(tr("Connect"), this))
{
    if (objectName().isEmpty())
        setObjectName(QString::fromLatin1(formName));
    resize(size);
    setWindowTitle(QStringLiteral("Form"));

    m_grid->setObjectName(QStringLiteral("gridLayout"));
    m_grid->setHorizontalSpacing(0);
    m_buttonColumn->setObjectName(QStringLiteral("verticalLayout"));
    m_connectButton->setObjectName(QStringLiteral("connectButton"));
    m_connectButton->setProperty("style", QStringLiteral("primary"));
    m_connectButton->hide();
    m_buttonColumn->addWidget(m_connectButton);
    m_grid->addLayout(m_buttonColumn, 0, 3, 3, 1);
    m_grid->setColumnStretch(1, 1);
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
    m_grid->addWidget(label, row, 0);
    return label;
}

QLabel* ListItemWidget::addValue(const char* objectName, int row)
{
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setProperty("control", QStringLiteral("form"));
    label->setProperty("align", QStringLiteral("right"));
    m_grid->addWidget(label, row, 1);
    return label;
}

} // namespace Zelvorin
