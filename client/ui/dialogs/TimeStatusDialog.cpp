#include "ui/dialogs/TimeStatusDialog.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/TimeClientService.h"

#include <QFont>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Zelvorin {

namespace {

// The controller's own text, shown as it is: never as markup.
QLabel* textLabel(const char* objectName)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignTop);
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    label->setFont(font);
    return label;
}

// The status as read, or the failure of its read.
struct TimeStatusRead
{
    Core::Status status;
    QString sources;
    QString stats;
    QString tracking;
};

// A tab the controller left empty says so instead of standing blank.
void showText(QLabel* label, const QString& text, const QString& whenEmpty)
{
    label->setText(text.trimmed().isEmpty() ? whenEmpty : text);
}

} // namespace

TimeStatusDialog::TimeStatusDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , sources(textLabel("sources"))
    , stats(textLabel("sourceStatistics"))
    , tracking(textLabel("tracking"))
{
    setWindowTitle(tr("Time Synchronization Status"));
    auto* tabs = new QTabWidget;
    tabs->addTab(tracking, tr("Tracking"));
    tabs->addTab(stats, tr("Source Statistics"));
    tabs->addTab(sources, tr("Sources"));
    tabs->setCurrentIndex(0);
    onTimeStatusChanged(QString(), QString(), QString());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    resize(640, 240);

    follower = new ChannelFollower(data, this);
    follower->follow<TimeClientService>(
        [this](TimeClientService& time) {
            follower->link(&time, &TimeClientService::timeStatusChanged, this, &TimeStatusDialog::onTimeStatusChanged);
            onStreamsStarted();
        },
        [this](TimeClientService&) { onStreamsStopped(); });
    follower->startIfConnected();
}

void TimeStatusDialog::onStreamsStarted()
{
    if (!service<TimeClientService>(data))
        return;
    // Until the first read lands the tabs stand empty rather than say that nothing was reported;
    // later ones keep the last texts meanwhile.
    if (!everRead)
        for (QLabel* label : {sources, stats, tracking})
            label->clear();
    // Unread, it is read again as list reads are.
    follower->loadRetrying<TimeClientService>(
        [](TimeClientService& time) {
            TimeStatusRead read;
            read.status = time.getTimeStatus(read.sources, read.stats, read.tracking);
            return read;
        },
        [this](const TimeStatusRead& read) {
            everRead = true;
            if (read.status) {
                // The next time event fills the tabs.
                const QString unread = tr("The time status could not be read from the controller.");
                for (QLabel* label : {sources, stats, tracking})
                    label->setText(unread);
                return;
            }
            onTimeStatusChanged(read.sources, read.stats, read.tracking);
        });
}

void TimeStatusDialog::onStreamsStopped()
{
    close();
}

void TimeStatusDialog::onTimeStatusChanged(QString sourcesText, QString statsText, QString trackingText)
{
    showText(sources, sourcesText, tr("No time sources reported."));
    showText(stats, statsText, tr("No source statistics reported."));
    showText(tracking, trackingText, tr("No clock tracking reported."));
}

} // namespace Zelvorin
