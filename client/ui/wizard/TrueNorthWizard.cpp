/*
 * Ties the pages together and picks the route through them from the chosen method. The sun route
 * passes settings, receiver and manual mode before its two pages; the boresight route skips the
 * settings, the landmark route the receiver too, and GPS goes straight to its own page. No route
 * is stored: nextId() works it out from the current page and the method fields, so going back and
 * choosing another method changes the way ahead.
 */
#include "ui/wizard/TrueNorthWizard.h"

#include "app/AppData.h"
#include "ui/wizard/GpsPage.h"
#include "ui/wizard/PreparationPages.h"
#include "ui/wizard/SunPages.h"
#include "ui/wizard/TargetPages.h"
#include "ui/wizard/WizardPages.h"

namespace Zelvorin {

TrueNorthWizard::TrueNorthWizard(AppData& data, QWidget* parent)
    : QWizard(parent)
    , data(data)
{
    setObjectName(QStringLiteral("trueNorthWizard"));
    // Fields on double spin boxes take their value and follow it.
    setDefaultProperty("QDoubleSpinBox", "value", SIGNAL(valueChanged(double)));
    setWizardStyle(QWizard::ModernStyle);
    setWindowTitle(tr("True North Wizard"));

    // Adding a page resolves the fields it registered in its constructor, so the default property
    // must be set by now. The wizard takes ownership of the pages and, with no start page set,
    // begins at the lowest id, Intro.
    setPage(Intro, new IntroPage(data, nullptr));
    setPage(Settings, new SettingsPage(data, nullptr));
    setPage(Receiver, new ReceiverPage(data, nullptr));
    setPage(Manual, new ManualPage(data, nullptr));
    setPage(Method, new MethodPage(data, nullptr));
    setPage(KnownLocation, new KnownLocationPage(data, nullptr));
    setPage(FindSun, new FindSunPage(data, nullptr));
    setPage(TrackSun, new TrackSunPage(data, nullptr));
    setPage(FindBoresight, new FindBoresightPage(data, nullptr));
    setPage(TrackBoresight, new TrackBoresightPage(data, nullptr));
    setPage(Gps, new GpsPage(data, nullptr));
    setPage(Finish, new FinishPage(data, nullptr));
    resize(640, 480);

    connect(this, &QDialog::accepted, this, &TrueNorthWizard::cleanup);
    connect(this, &QDialog::rejected, this, &TrueNorthWizard::cleanup);
    // A lost connection closes the wizard as if cancelled, so cleanup() runs through `rejected`.
    connect(&data.clientChannel, &ClientChannel::channelDisconnected, this, &QDialog::reject);
}

// The GPS field exists only when the method is offered; asking for a missing one warns.
bool TrueNorthWizard::gpsOffered() const
{
    const auto* method = qobject_cast<const MethodPage*>(page(Method));
    return method && method->offersGps();
}

bool TrueNorthWizard::chosen(const char* method) const
{
    return field(QString::fromLatin1(method)).toBool();
}

int TrueNorthWizard::nextId() const
{
    switch (currentId()) {
    case Intro:
        return Method;
    case Method:
        // The order matters: the field is asked for only once it is known to exist.
        if (gpsOffered() && chosen("method.gps"))
            return Gps;
        if (chosen("method.sun"))
            return Settings;
        if (chosen("method.boresight"))
            return Receiver;
        // Landmark is the remaining case and is not asked for by name.
        return Manual;
    case Settings:
        return Receiver;
    case Receiver:
        return Manual;
    case Manual:
        if (chosen("method.sun"))
            return FindSun;
        if (chosen("method.boresight"))
            return FindBoresight;
        return KnownLocation;
    case KnownLocation:
    case TrackSun:
    case TrackBoresight:
    case Gps:
        return Finish;
    case FindSun:
        return TrackSun;
    case FindBoresight:
        return TrackBoresight;
    default:
        // Tells QWizard that no page follows, which makes Finish the last one.
        return -1;
    }
}

// What the pages sent stays in force; closing sends nothing.
void TrueNorthWizard::cleanup()
{
}

} // namespace Zelvorin
