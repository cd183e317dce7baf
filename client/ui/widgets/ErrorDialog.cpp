#include "ui/widgets/ErrorDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

namespace Zelvorin {

namespace {

constexpr int kPermissionDenied = 9;

} // namespace

ErrorDialog::ErrorDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , messageLabel(new QLabel(this))
    , errorsLabel(new QLabel(this))
    , outcomeLabel(new QLabel(this))
{
    setWindowTitle(tr("Error"));
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    messageLabel->setWordWrap(true);
    errorsLabel->setObjectName(QStringLiteral("errorsLabel"));
    errorsLabel->setWordWrap(true);
    // The lines are escaped and joined with line breaks, so the label must read them as markup.
    errorsLabel->setTextFormat(Qt::RichText);
    outcomeLabel->setObjectName(QStringLiteral("outcomeLabel"));
    outcomeLabel->setWordWrap(true);
    outcomeLabel->setTextFormat(Qt::PlainText);
    outcomeLabel->hide();

    auto* closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setProperty("style", QStringLiteral("primary"));
    closeButton->setAutoDefault(true);
    closeButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(closeButton);

    auto* grid = new QGridLayout(this);
    grid->addWidget(messageLabel, 0, 0);
    grid->addWidget(errorsLabel, 1, 0);
    grid->addWidget(outcomeLabel, 2, 0);
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::MinimumExpanding), 3, 0);
    grid->addLayout(buttons, 4, 0);

    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(this, &QDialog::accepted, this, &QObject::deleteLater);
    connect(this, &QDialog::rejected, this, &QObject::deleteLater);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    resize(320, 240);
}

void ErrorDialog::setMessage(const QString& text)
{
    messageLabel->setText(text);
}

void ErrorDialog::addStatus(const QString& label, const Zelvorin::Core::Status& status)
{
    if (status != 0 && !status.message().isEmpty())
        lines << QStringLiteral("%1 %2").arg(label, status.message());
    else if (status == kPermissionDenied)
        lines << tr("%1 Permission Denied!").arg(label);
    else if (status)
        lines << tr("%1 Unknown Error (%2)").arg(label, QString::number(status.code()));
}

void ErrorDialog::addError(const QString& text)
{
    if (!text.isEmpty())
        lines << text;
}

bool ErrorDialog::hasErrors() const
{
    return !lines.isEmpty();
}

void ErrorDialog::setOutcome(const QString& text)
{
    outcomeLabel->setText(text);
    outcomeLabel->setVisible(!text.isEmpty());
}

void ErrorDialog::showEvent(QShowEvent* event)
{
    Q_UNUSED(event);
    // Messages come from the controller: show them as text, never as markup.
    QStringList escaped;
    for (const QString& line : lines)
        escaped << line.toHtmlEscaped();
    errorsLabel->setText(escaped.join(QStringLiteral("<br/>")));
}

} // namespace Zelvorin
