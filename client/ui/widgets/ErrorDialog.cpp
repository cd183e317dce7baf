#include "ui/widgets/ErrorDialog.h"

#include "app/ConnectionSession.h"
#include "ui/widgets/ErrorReport.h"
#include "services/CallOutcome.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

namespace Zelvorin {

namespace {

constexpr int kPermissionDenied = 9;

// The session names a held report's controller through this property.
static_assert(std::string_view(ConnectionSession::ControllerProperty) == "controller");

} // namespace

ErrorDialog::ErrorDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , controllerLabel(new QLabel(this))
    , messageLabel(new QLabel(this))
    , scroll(new QScrollArea(this))
    , errorsLabel(new QLabel)
    , outcomeLabel(new QLabel)
{
    setWindowTitle(tr("Error"));
    controllerLabel->setObjectName(QStringLiteral("controllerLabel"));
    controllerLabel->setWordWrap(true);
    controllerLabel->setTextFormat(Qt::PlainText);
    controllerLabel->hide();
    messageLabel->setObjectName(QStringLiteral("messageLabel"));
    messageLabel->setWordWrap(true);
    errorsLabel->setObjectName(QStringLiteral("errorsLabel"));
    errorsLabel->setWordWrap(true);
    // The lines are escaped and joined with line breaks, so the label must read them as markup.
    errorsLabel->setTextFormat(Qt::RichText);
    errorsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    outcomeLabel->setObjectName(QStringLiteral("outcomeLabel"));
    outcomeLabel->setWordWrap(true);
    outcomeLabel->setTextFormat(Qt::PlainText);
    outcomeLabel->hide();

    // The lines scroll where the window, grown to the screen's height, still cannot show them all.
    auto* lineBox = new QWidget;
    lineBox->setObjectName(QStringLiteral("errorLines"));
    auto* lineLayout = new QVBoxLayout(lineBox);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->addWidget(errorsLabel);
    lineLayout->addWidget(outcomeLabel);
    lineLayout->addStretch(1);
    scroll->setObjectName(QStringLiteral("errorScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(lineBox);
    // The Close button keeps the focus, as before the lines could scroll.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    lineBox->setAutoFillBackground(false);

    auto* closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setProperty("style", QStringLiteral("primary"));
    closeButton->setAutoDefault(true);
    closeButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(closeButton);

    auto* grid = new QGridLayout(this);
    grid->addWidget(controllerLabel, 0, 0);
    grid->addWidget(messageLabel, 1, 0);
    grid->addWidget(scroll, 2, 0);
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::MinimumExpanding), 3, 0);
    grid->addLayout(buttons, 4, 0);
    // Room the window gains goes to the lines.
    grid->setRowStretch(2, 1);

    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(this, &QDialog::accepted, this, &QObject::deleteLater);
    connect(this, &QDialog::rejected, this, &QObject::deleteLater);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    resize(320, 240);
}

void ErrorDialog::setMessage(const QString& text)
{
    heading = text;
    messageLabel->setText(text);
}

void ErrorDialog::addStatus(const QString& label, const Zelvorin::Core::Status& status)
{
    if (status != 0 && !status.message().isEmpty())
        lines << QStringLiteral("%1 %2").arg(label, CallOutcome::line(status));
    else if (status == kPermissionDenied)
        lines << tr("%1 Permission Denied!").arg(label);
    else if (status)
        lines << tr("%1 Unknown Error (%2)").arg(label, QString::number(status.code()));
    else
        return;
    outcomes << CallOutcome::of(status);
}

void ErrorDialog::addError(const QString& text)
{
    if (text.isEmpty())
        return;
    lines << text;
    // A failure that is no call's (a service not found, a value not read): the action failed.
    outcomes << CallOutcome::of(Core::Status(1));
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

QString ErrorDialog::controller() const
{
    return controllerName;
}

void ErrorDialog::setController(const QString& name)
{
    controllerName = name;
    controllerLabel->setText(tr("Controller: %1").arg(name));
    controllerLabel->setVisible(!name.isEmpty());
}

void ErrorDialog::fillLines()
{
    // Only a refusal is a failure: a report of no refusal says what reached the controller.
    messageLabel->setText(heading.isEmpty() ? heading : CallOutcome::heading(outcomes, heading));
    // Messages come from the controller: show them as text, never as markup.
    QStringList escaped;
    for (const QString& line : lines)
        escaped << line.toHtmlEscaped();
    errorsLabel->setText(escaped.join(QStringLiteral("<br/>")));
}

void ErrorDialog::fitLines()
{
    fillLines();
    ensurePolished();
    layout()->invalidate();
    layout()->activate();
    // The layout has given the lines' box its place at the window's size; what they need past it
    // the window grows by.
    const int needed = scroll->widget()->heightForWidth(scroll->contentsRect().width());
    const int missing = needed - scroll->contentsRect().height();
    if (missing <= 0)
        return;
    int most = QWIDGETSIZE_MAX;
    if (const QScreen* on = screen()) {
        // Before its first show the window has no frame yet: room for a title bar.
        const int frame = std::max(frameGeometry().height() - height(),
                                   style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
        most = on->availableGeometry().height() - frame;
    }
    const int grown = std::min(height() + missing, most);
    if (grown > height())
        resize(width(), grown);
}

void ErrorDialog::setVisible(bool visible)
{
    // Sized before it is placed: a window grown after would reach past where it was put.
    if (visible && !isVisible())
        fitLines();
    QDialog::setVisible(visible);
}

void ErrorDialog::showEvent(QShowEvent* event)
{
    Q_UNUSED(event);
    fillLines();
}

} // namespace Zelvorin
