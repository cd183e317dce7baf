/*
 * Opens and closes the wizard and lets the operator choose the method in between. Both the method
 * page and the final page need an answer from the controller, so they hand BackgroundLoads a
 * service, a query and a function that puts the result on the page. The method page counts as
 * incomplete until offerGps() has run; the final page starts a new read on each entry and shows a
 * placeholder until showOffset() replaces it.
 */
#include "ui/wizard/WizardPages.h"

#include "app/AppData.h"
#include "app/BackgroundLoad.h"
#include "services/LocationClientService.h"
#include "services/MotionClientService.h"
#include "ui/wizard/OffsetPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Zelvorin {

IntroPage::IntroPage(AppData& data, QWidget* parent)
    : QWizardPage(parent)
    , data(data)
{
    setTitle(tr("Introduction"));
    setSubTitle(tr("True North Overview"));
    auto* box = new QVBoxLayout(this);
    box->addWidget(instruction(tr("This wizard will guide you through True Northing of your Kelmark Antenna System.")
                               + QStringLiteral("\r\n\r\n")
                               + tr("The following pages require that your system is ready for motion and receiver(s) "
                                    "are tuned to an appropriate frequency.")));
    box->addStretch(1);
}

MethodPage::MethodPage(AppData& data, QWidget* parent)
    : QWizardPage(parent)
    , data(data)
{
    setTitle(tr("Select Method"));
    setSubTitle(tr("Select the appropriate method"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(instruction(tr("Please select the method to use for True Northing of the antenna system.")
                                + QStringLiteral("\r\n")),
                    0, 0, 1, 3);
    // Whether GPS is offered depends on the location device: the page waits for it, and the
    // operator may not go on until it is known. A failed query offers no GPS choice.
    if (const auto location = service<LocationClientService>(data)) {
        // Holds the cell at row 1, column 1 that the GPS button takes over later. Without a
        // location service it is never created, so the page is complete at once and offers no GPS.
        waiting = new QLabel(tr("Asking the controller for its location device..."), this);
        waiting->setObjectName(QStringLiteral("waiting"));
        grid->addWidget(waiting, 1, 1);
        auto* loads = new BackgroundLoads(data, this);
        // The query captures nothing from the page; widgets are touched only in the second
        // function, which receives the result.
        loads->run(
            location,
            [](LocationClientService& found) {
                QList<Norvex::Location::DeviceFeatures> features;
                // A nonzero return means failure. Clearing the list then makes contains() false,
                // even if some entries had been filled in.
                if (found.getDeviceFeatures(features))
                    features.clear();
                return features.contains(Norvex::Location::DF_Location);
            },
            [this, grid](bool offered) { offerGps(grid, offered); });
    }
    // The expanding spacers on both sides keep the column of radio buttons in the middle.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 0);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 2);
    grid->addWidget(methodRadio(tr("Boresight"), QStringLiteral("boresight")), 3, 1);
    grid->addWidget(methodRadio(tr("Landmark"), QStringLiteral("landmark")), 4, 1);
    grid->addWidget(methodRadio(tr("Sun"), QStringLiteral("sun")), 5, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 1);
}

// The name becomes part of the field name, as "sun" gives "method.sun", which TrueNorthWizard asks
// for when routing. All buttons have the page as parent, so Qt makes them exclude each other,
// including the GPS button that is added later.
QRadioButton* MethodPage::methodRadio(const QString& text, const QString& name)
{
    auto* button = new QRadioButton(text, this);
    button->setObjectName(name);
    registerField(QStringLiteral("method.%1").arg(name), button);
    return button;
}

bool MethodPage::isComplete() const
{
    return !waiting && QWizardPage::isComplete();
}

void MethodPage::offerGps(QGridLayout* grid, bool offered)
{
    // Deleting the label also takes it out of the grid. The pointer must be cleared too, because
    // isComplete() tests it.
    delete waiting;
    waiting = nullptr;
    if (offered) {
        // Preselected, unless the operator chose another method meanwhile.
        const auto radios = findChildren<QRadioButton*>();
        const bool chosen =
            std::any_of(radios.begin(), radios.end(), [](const QRadioButton* r) { return r->isChecked(); });
        QRadioButton* gps = methodRadio(tr("GPS"), QStringLiteral("gps"));
        // Checking GPS would uncheck the others. If Sun was picked during the wait, `chosen` is
        // true and Sun stays selected.
        gps->setChecked(!chosen);
        gpsOffered = true;
        grid->addWidget(gps, 1, 1);
    }
    // Emitted whether GPS is offered or not, and after `waiting` is cleared: QWizard then asks
    // isComplete() again and enables the Next button.
    emit completeChanged();
}

FinishPage::FinishPage(AppData& data, QWidget* parent)
    : QWizardPage(parent)
    , data(data)
    , offsetLabel(instruction(QString()))
{
    setTitle(tr("Finished"));
    setSubTitle(tr("True North completed"));
    offsetLabel->setObjectName(QStringLiteral("offset"));
    loads = new BackgroundLoads(data, this);
    offsetLabel->setAlignment(Qt::AlignCenter);
    auto* box = new QVBoxLayout(this);
    box->addWidget(instruction(tr("The true north process is now complete. This wizard may be run again at anytime "
                                  "to change or refine the true north offset.")));
    box->addSpacing(10);
    box->addWidget(offsetLabel);
    box->addStretch(1);
}

// An offset that could not be read is not shown as 0: the operator would take it for the result.
void FinishPage::initializePage()
{
    // An earlier visit may have left the label in rich text.
    offsetLabel->setTextFormat(Qt::PlainText);
    const auto motion = service<MotionClientService>(data);
    if (!motion) {
        showOffset(false, 0.0);
        return;
    }
    offsetLabel->setText(tr("Reading the True North Offset..."));
    loads->run(
        motion,
        [](MotionClientService& found) {
            double offset = 0.0;
            // Zero means success here. The flag travels with the offset, so a failed read is not
            // mistaken for a true 0.0.
            const bool read = !found.getOffset(Az, offset);
            return std::make_pair(read, offset);
        },
        [this](const std::pair<bool, double>& read) { showOffset(read.first, read.second); });
}

// NaN and infinity are treated like a failed read.
void FinishPage::showOffset(bool read, double offset)
{
    if (!read || !std::isfinite(offset)) {
        offsetLabel->setTextFormat(Qt::PlainText);
        offsetLabel->setText(tr("True North Offset could not be read."));
        return;
    }
    offsetLabel->setTextFormat(Qt::RichText);
    // Three decimals: 12.5 appears as 12.500 and 1.23456 as 1.235. The width of 3 never pads, as
    // the shortest such number already has five characters.
    offsetLabel->setText(tr("True North Offset is <b>%1 \u00B0</b>.").arg(offset, 3, 'f', 3));
}

} // namespace Zelvorin
