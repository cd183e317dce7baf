#include "ui/windows/StatusBar.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "connection/ControllerWatch.h"
#include "services/AuthClientService.h"
#include "services/SystemClientService.h"
#include "ui/widgets/SvgPushButton.h"
#include "ui/widgets/UnreadMark.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QTimeZone>

namespace Zelvorin {

namespace {

// The labels carry markup of their own, so whatever the controller sends goes in escaped.
QLabel* richLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    return label;
}

} // namespace

StatusBar::StatusBar(AppData& data, QWidget* parent)
    : QFrame(parent)
    , data(data)
{
    buildWidgets();
    connectSources();
}

void StatusBar::buildWidgets()
{
    systemLabel = richLabel(QStringLiteral("system"), this);
    userLabel = richLabel(QStringLiteral("user"), this);
    answeringLabel = new QLabel(tr("The controller is not answering"), this);
    answeringLabel->setObjectName(QStringLiteral("notAnswering"));
    answeringLabel->setTextFormat(Qt::PlainText);
    answeringLabel->setVisible(false);
    timeLabel = new QLabel(this);
    timeLabel->setObjectName(QStringLiteral("time"));
    timeLabel->setTextFormat(Qt::PlainText);
    clock = new SvgPushButton(QStringLiteral(":/icons/clock.svg"), QString(), this);
    clock->setObjectName(QStringLiteral("clock"));
    clock->setFixedSize(14, 14);
    clock->setProperty("control", QStringLiteral("infobutton"));
    clock->setToolTip(tr("Time Synchronization Status"));

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(systemLabel);
    layout->addWidget(userLabel);
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(answeringLabel);
    layout->addWidget(timeLabel);
    layout->addWidget(clock);
    layout->setSpacing(10);
    layout->setContentsMargins(2, 2, 2, 2);
}

void StatusBar::connectSources()
{
    connect(clock, &QPushButton::clicked, this, &StatusBar::timeStatusClicked);
    StatusModel* status = &data.statusModel;
    connect(status, &StatusModel::timeSynchronizedChanged, this, &StatusBar::onTimeSynchronizedChanged);
    connect(status, &StatusModel::timeValidChanged, this, &StatusBar::onTimeValidChanged);
    connect(status, &StatusModel::timeTick, this, &StatusBar::onTimeChanged, Qt::QueuedConnection);
    // Told by the keep-alive on the queue thread; the clock and the dials simply stop meanwhile.
    connect(&data.clientChannel, &ClientChannel::answeringChanged, this, &StatusBar::onAnsweringChanged,
            Qt::QueuedConnection);
    onAnsweringChanged(!data.clientChannel.watch()->isNotAnswering());
    follower = new ChannelFollower(data, this);
    follower->followServices<SystemClientService, AuthClientService>(
        [this] {
            // A name announced while the name is read follows the read.
            if (const auto system = service<SystemClientService>(this->data))
                follower->link(system.data(), &SystemClientService::systemNameChanged, this, &StatusBar::onNameChanged);
            onStreamsStarted();
        },
        [this] { onStreamsStopped(); });
    follower->startIfConnected();
}

void StatusBar::onStreamsStarted()
{
    const auto& last = data.statusModel.status();
    onTimeSynchronizedChanged(last.timesynchronized());
    onTimeValidChanged(last.timevalid());
    // The bar keeps what it showed until the name lands; a name that could not be read is
    // shown so, not as an empty name, and read again.
    follower->loadRetrying<SystemClientService>(
        [](SystemClientService& system) {
            ValueRead<QString> read;
            read.status = system.getSystemName(read.value);
            return read;
        },
        [this](const ValueRead<QString>& read) {
            if (read.wasRead())
                onNameChanged(read.value);
            else
                showUnreadName();
        });
    const auto auth = service<AuthClientService>(data);
    if (auth) {
        const QString user = QString::fromStdString(auth->accessToken().username());
        userLabel->setText(tr("User:<b><i>%1</i></b>").arg(user.toHtmlEscaped()));
    }
}

void StatusBar::onStreamsStopped()
{
    markUnread(systemLabel, false);
    systemLabel->clear();
    userLabel->clear();
}

void StatusBar::onNameChanged(QString name)
{
    markUnread(systemLabel, false);
    if (!data.clientChannel.isConnected()) {
        systemLabel->setText(tr("System: "));
        return;
    }
    systemLabel->setText(
        tr("System:<b><i>%1 (%2)</i></b>").arg(name.toHtmlEscaped(), data.clientChannel.host().toHtmlEscaped()));
}

void StatusBar::showUnreadName()
{
    if (!data.clientChannel.isConnected())
        return;
    systemLabel->setText(tr("System:<b><i>%1 (%2)</i></b>")
                             .arg(tr("name not read").toHtmlEscaped(), data.clientChannel.host().toHtmlEscaped()));
    markUnread(systemLabel, true);
}

// A status without a time (such as the model's reset after a disconnect) carries 0: the bar
// then shows no time rather than the epoch, until a status with a time arrives.
void StatusBar::onTimeChanged(qint64 time)
{
    if (time <= 0) {
        timeLabel->clear();
        return;
    }
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(time, QTimeZone::utc());
    timeLabel->setText(instant.toString(QStringLiteral("MM-dd-yyyy hh:mm:ss 'UTC'")));
}

void StatusBar::onAnsweringChanged(bool answering)
{
    // The signal may be older than the state it announced.
    answeringLabel->setVisible(!answering && data.clientChannel.watch()->isNotAnswering());
}

void StatusBar::onTimeSynchronizedChanged(bool synced)
{
    setClockProperty("synchronized", synced);
}

void StatusBar::onTimeValidChanged(bool valid)
{
    setClockProperty("valid", valid);
}

void StatusBar::setClockProperty(const char* name, bool value)
{
    clock->setProperty(name, value);
    clock->repolish();
}

} // namespace Zelvorin
