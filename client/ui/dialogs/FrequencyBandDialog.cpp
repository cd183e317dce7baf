/*
 * Edits a private copy of one band record and sends it to the controller as an add or an update,
 * depending on whether the record's id is empty. The constructor builds the form and fills it with
 * starting values or from the record. onSave copies the fields back into the record and gives a
 * copy of that to sendPress, whose answer either accepts the dialog or raises a warning over it. A
 * gate stored through gateBy goes along with each save, so it has to be set before the save it is
 * meant for.
 */
#include "ui/dialogs/FrequencyBandDialog.h"

#include "app/AppData.h"
#include "services/FeedClientService.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/PressCommand.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace Zelvorin {

namespace {

// The one status value that onSave tells apart from other failures, so that overlapText() is shown
// and not failureText().
constexpr int kAlreadyExists = 6;

// The spin box clamps to its range and rounds to its decimals whatever is set later, and onSave
// reads the result back: a record value of 6500 in a box of 0 to 6000 would show, and be saved, as
// 6000.
QDoubleSpinBox* valueBox(double min, double max, int decimals, const QString& suffix)
{
    auto* box = new QDoubleSpinBox;
    box->setRange(min, max);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    return box;
}

} // namespace

FrequencyBandDialog::FrequencyBandDialog(AppData& data, FrequencyBand band, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , band(std::move(band))
    , name(new QLineEdit)
    , minFrequency(valueBox(0, 6000, 1, tr(" MHz")))
    , maxFrequency(valueBox(0, 6000, 1, tr(" MHz")))
    , beamwidth(valueBox(0, 180, 1, tr(" \u00b0")))
    , detectorGainAz(valueBox(-100, 100, 2, tr(" \u00b0/V")))
    , detectorGainEl(valueBox(-100, 100, 2, tr(" \u00b0/V")))
    , alignmentAngle(valueBox(-360, 360, 2, tr(" \u00b0")))
    , shearAngle(valueBox(-90, 90, 2, tr(" \u00b0")))
{
    // The parameter of the same name was moved from in the initialiser list, so the body has to
    // reach the record through this->.
    const bool adding = this->band.id.isEmpty();
    setObjectName(QStringLiteral("frequencyBandDialog"));
    setWindowTitle(tr("%1 Frequency Band").arg(adding ? tr("Add") : tr("Edit")));

    FormBuilder form(this);
    form.addRow(tr("Name:"), name, "name");
    form.addRow(tr("Min. Freq.:"), minFrequency, "minFrequency");
    form.addRow(tr("Max. Freq.:"), maxFrequency, "maxFrequency");
    form.addRow(tr("3 dB Beamwidth:"), beamwidth, "beamwidth");
    form.addRow(tr("%1 Detector Gain:").arg(tr("Az")), detectorGainAz, "detectorGainAz");
    form.addRow(tr("%1 Detector Gain:").arg(tr("El")), detectorGainEl, "detectorGainEl");
    form.addRow(tr("Alignment Angle:"), alignmentAngle, "alignmentAngle");
    form.addRow(tr("El Shear Angle:"), shearAngle, "shearAngle");
    form.addStretch();
    action = primaryButton(adding ? tr("Add") : tr("Update"), "actionButton");
    // As the default button it is pressed by Return in a field, so the keyboard can save as well.
    action->setAutoDefault(true);
    action->setDefault(true);
    auto* cancel = primaryButton(tr("Cancel"), "cancelButton");
    form.addButtons({action, cancel})->setSpacing(4);

    // A new band starts at 1480 to 1490 MHz with both gains at 1. Beamwidth and the two angles are
    // not set here and keep the spin box's initial 0; the name stays empty.
    if (adding) {
        minFrequency->setValue(1480);
        maxFrequency->setValue(1490);
        detectorGainAz->setValue(1);
        detectorGainEl->setValue(1);
    } else {
        prefill(name, this->band.name);
        minFrequency->setValue(this->band.min);
        maxFrequency->setValue(this->band.max);
        beamwidth->setValue(this->band.beamwidth);
        detectorGainAz->setValue(this->band.detectorGainAz);
        detectorGainEl->setValue(this->band.detectorGainEl);
        alignmentAngle->setValue(this->band.alignmentAngle);
        shearAngle->setValue(this->band.shearAngle);
    }

    connect(action, &QPushButton::clicked, this, &FrequencyBandDialog::onSave);
    connect(cancel, &QPushButton::clicked, this, &FrequencyBandDialog::onCancel);
    // Unsaved values are lost with the channel: the band table is gone too.
    connect(&data.clientChannel, &ClientChannel::channelDisconnected, this, &QDialog::reject);
    connect(&data.clientChannel, &ClientChannel::channelDisconnected, this, &QWidget::close);
    resize(320, 240);
}

QString FrequencyBandDialog::overlapText()
{
    return tr("Failed to add frequency band. Frequency range already exists or overlaps another band!");
}

QString FrequencyBandDialog::failureText()
{
    return tr("Unkown error. Failed to add/edit frequency band.");
}

// Replaces a gate set earlier; onSave passes on whatever is stored when the button is pressed.
void FrequencyBandDialog::gateBy(std::function<bool()> open)
{
    gate = std::move(open);
}

void FrequencyBandDialog::onCancel()
{
    reject();
}

// The record is overwritten before the outcome is known, so after a refusal it already holds the
// operator's values; the next save simply writes the fields over it again.
void FrequencyBandDialog::onSave()
{
    const auto feed = service<FeedClientService>(data);
    if (!feed) {
        // Nothing could be sent: saying so beats closing as if the band were stored.
        warn(failureText());
        return;
    }
    band.name = name->text();
    band.min = minFrequency->value();
    band.max = maxFrequency->value();
    band.beamwidth = beamwidth->value();
    band.detectorGainAz = detectorGainAz->value();
    band.detectorGainEl = detectorGainEl->value();
    band.alignmentAngle = alignmentAngle->value();
    band.shearAngle = shearAngle->value();
    // The dialog stays, its button busy, until the controller answers. A refused add leaves the
    // id empty, so the next save is again an add.
    sendPress(
        data, this, action, windowTitle(),
        [feed, sent = band]() mutable {
            // Works on the copy taken at the press, so typing while the call is out does not alter
            // what is sent, and nothing written into that copy reaches the member, whose id
            // decides between add and update.
            return sent.id.isEmpty() ? feed->addFrequencyBand(sent) : feed->updateFrequencyBand(sent);
        },
        [this](const Core::Status& result) {
            // A status that converts to true is a failure. The overlap value is one of those, so
            // it has to be tested first or it would get the general text.
            if (result == kAlreadyExists)
                warn(overlapText());
            else if (result)
                warn(failureText());
            else
                accept();
        },
        gate);
}

void FrequencyBandDialog::warn(const QString& text)
{
    // Over the band dialog, which is application-modal: a box of its own would sit under it,
    // blocked until the band dialog closed.
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Error"), text, QMessageBox::Ok, this,
                                Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setObjectName(QStringLiteral("frequencyBandWarning"));
    box->setTextFormat(Qt::PlainText);
    // Blocks the band dialog underneath until the box is answered, while show() returns at once
    // and the answer's handler can end.
    box->setWindowModality(Qt::WindowModal);
    // Without this each refused save would leave another hidden box behind as a child until the
    // band dialog is destroyed.
    connect(box, &QDialog::finished, box, &QObject::deleteLater);
    box->show();
}

} // namespace Zelvorin
