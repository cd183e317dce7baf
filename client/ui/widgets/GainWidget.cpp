#include "ui/widgets/GainWidget.h"

#include "app/AppData.h"
#include "app/BackgroundCommand.h"
#include "app/ChannelFollower.h"
#include "services/TrackClientService.h"
#include "ui/widgets/ChoiceCommand.h"
#include "ui/widgets/EditMarks.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/SwitchButton.h"
#include "ui/widgets/UnreadMark.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>

namespace Zelvorin {

GainWidget::GainWidget(AppData& data, int band, QWidget* parent)
    : QWidget(parent)
    , data(data)
    , gainBand(band)
{
    setObjectName(QStringLiteral("GainWidget"));
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString caption = (band == GB_C ? tr("C ") : tr("L/S ")) + tr("Gain");
    layout->addWidget(formWidget(new QLabel(caption), "caption", "left"), 0);

    const auto button = [layout](const QString& text, const char* name, const char* align, int gain) {
        auto* switchButton = new SwitchButton(text);
        switchButton->setObjectName(QString::fromLatin1(name));
        switchButton->setProperty("control", QStringLiteral("switchbutton"));
        switchButton->setProperty("align", QString::fromLatin1(align));
        switchButton->setProperty("gain", gain);
        switchButton->setCheckable(true);
        switchButton->setAutoExclusive(true);
        layout->addWidget(switchButton, 1);
        return switchButton;
    };
    hiButton = button(tr("Hi"), "hiButton", "center", GM_High);
    mdButton = button(tr("Md"), "mdButton", "center", GM_Medium);
    loButton = button(tr("Lo"), "loButton", "right", GM_Low);
    mdButton->setChecked(true);
    const int width = 2 * QFontMetrics(hiButton->font()).boundingRect(QRect(0, 0, 100, 100), 0, tr("Hi")).width();
    for (SwitchButton* each : {hiButton, mdButton, loButton}) {
        each->setFixedWidth(width);
        connect(each, &QAbstractButton::toggled, this, &GainWidget::setGain);
    }

    edits = new EditMarks(this);
    edits->watch({hiButton, mdButton, loButton});
    follower = new ChannelFollower(data, this);
    follower->follow<TrackClientService>([this](TrackClientService& track) {
        follower->link(&track, &TrackClientService::onGainChanged, this, &GainWidget::onGainChanged);
        onStreamsStarted();
    });
    follower->startIfConnected();
}

void GainWidget::onStreamsStarted()
{
    // The buttons keep the last mode until the read lands; the operator's pick meanwhile stays.
    // A mode that could not be read keeps what it showed, marked unread, and is read again.
    edits->clear();
    const GainBand band = GainBand(gainBand);
    follower->loadRetrying<TrackClientService>(
        [band](TrackClientService& track) {
            ValueRead<GainMode> read{GM_Low, {}};
            read.status = track.getGain(band, read.value);
            return read;
        },
        [this](const ValueRead<GainMode>& read) {
            if (edits->anyEdited({hiButton, mdButton, loButton}))
                return;
            if (read.wasRead())
                showMode(read.value);
            else
                markButtons(true);
        });
}

void GainWidget::onGainChanged(GainBand band, GainMode mode)
{
    if (band == gainBand)
        showMode(mode);
}

void GainWidget::markButtons(bool unread)
{
    for (SwitchButton* each : {hiButton, mdButton, loButton})
        markUnread(each, unread);
}

void GainWidget::showMode(int mode)
{
    markButtons(false);
    const QSignalBlocker hi(hiButton);
    const QSignalBlocker md(mdButton);
    const QSignalBlocker lo(loButton);
    confirmed = mode;
    // Auto-exclusive buttons cannot all be unchecked by unchecking one; checking the right one
    // unchecks the others.
    loButton->setChecked(mode == GM_Low);
    mdButton->setChecked(mode == GM_Medium);
    hiButton->setChecked(mode == GM_High);
}

void GainWidget::setGain(bool checked)
{
    if (!checked || !sender())
        return;
    bool converts = false;
    const int wanted = sender()->property("gain").toInt(&converts);
    if (!converts)
        return;
    const auto track = service<TrackClientService>(data);
    if (!track)
        return;
    auto* pressed = qobject_cast<QWidget*>(sender());
    // A choice, sent off the GUI thread: the switches show the last pick until the controller
    // answered it; a pick made while another is out goes out after it.
    ChoiceCommands::of(data, this)
        .choose(
            QStringLiteral("gain"), pressed,
            [track, band = GainBand(gainBand), wanted] {
                return CommandLines{{QString(), track->setGain(band, GainMode(wanted))}};
            },
            [this, wanted](const CommandLines& answers, bool latest) {
                showAnswer(wanted, answers.value(0).second, latest);
            });
}

void GainWidget::showAnswer(int wanted, const Core::Status& status, bool latest)
{
    if (status) {
        // Put back only for the last pick: while a newer one is out, the switches show that.
        if (latest) {
            const bool unread = isMarkedUnread(hiButton);
            showMode(confirmed);
            markButtons(unread);
        }
        auto* box = new QMessageBox(QMessageBox::Critical, tr("Error"), QString(), QMessageBox::Ok, window());
        box->setObjectName(QStringLiteral("gainErrorBox"));
        // The controller's message is shown as it came, never as markup.
        box->setTextFormat(Qt::PlainText);
        box->setText(tr("Failed to set LNA gain! %1").arg(status.message()));
        connect(box, &QMessageBox::finished, box, &QObject::deleteLater);
        ErrorReport::openAfterQuestion(box);
        return;
    }
    if (latest)
        showMode(wanted);
    else
        confirmed = wanted;
}

} // namespace Zelvorin
