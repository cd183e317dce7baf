#include "ui/wizard/WizardPages.h"

#include "app/AppData.h"
#include "services/LocationClientService.h"
#include "services/MotionClientService.h"
#include "ui/wizard/OffsetPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>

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

    // A failed query leaves the list empty: no GPS choice.
    QList<Norvex::Location::DeviceFeatures> features;
    if (const auto location = service<LocationClientService>(data))
        location->getDeviceFeatures(features);

    const auto radio = [this](const QString& text, const QString& name) {
        auto* button = new QRadioButton(text, this);
        button->setObjectName(name);
        registerField(QStringLiteral("method.%1").arg(name), button);
        return button;
    };
    auto* grid = new QGridLayout(this);
    grid->addWidget(instruction(tr("Please select the method to use for True Northing of the antenna system.")
                                + QStringLiteral("\r\n")),
                    0, 0, 1, 3);
    if (features.contains(Norvex::Location::DF_Location)) {
        QRadioButton* gps = radio(tr("GPS"), QStringLiteral("gps"));
        gps->setChecked(true);
        gpsOffered = true;
        grid->addWidget(gps, 1, 1);
    }
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 0);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 2);
    grid->addWidget(radio(tr("Boresight"), QStringLiteral("boresight")), 3, 1);
    grid->addWidget(radio(tr("Landmark"), QStringLiteral("landmark")), 4, 1);
    grid->addWidget(radio(tr("Sun"), QStringLiteral("sun")), 5, 1);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 1);
}

FinishPage::FinishPage(AppData& data, QWidget* parent)
    : QWizardPage(parent)
    , data(data)
    , offsetLabel(instruction(QString()))
{
    setTitle(tr("Finished"));
    setSubTitle(tr("True North completed"));
    offsetLabel->setObjectName(QStringLiteral("offset"));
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
    double offset = 0.0;
    const auto motion = service<MotionClientService>(data);
    if (!motion || motion->getOffset(Az, offset) || !std::isfinite(offset)) {
        offsetLabel->setTextFormat(Qt::PlainText);
        offsetLabel->setText(tr("True North Offset could not be read."));
        return;
    }
    offsetLabel->setTextFormat(Qt::RichText);
    offsetLabel->setText(tr("True North Offset is <b>%1 \u00B0</b>.").arg(offset, 3, 'f', 3));
}

} // namespace Zelvorin
