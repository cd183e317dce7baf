#pragma once

// What the wizard tests share: a logged-in client against the controller double with every
// service the pages reach, the antenna running on the status stream, and helpers that press
// the wizard's real buttons and read what the controller was asked to do.

#include "services/DesignateClientService.h"
#include "services/LocationClientService.h"
#include "services/MotionClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/TimeClientService.h"
#include "services/TrackClientService.h"
#include "ui/wizard/TrueNorthWizard.h"

#include "ModelBench.h"

#include <QPointer>
#include <QTest>

#include "designate.pb.h"
#include "location.pb.h"
#include "motion.pb.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <memory>

namespace Zelvorin::Testing {

inline const std::string MotionService = "/Zelvorin.Norvex.Motion.GrpcService/";
inline const std::string LocationService = "/Zelvorin.Norvex.Location.GrpcService/";
inline const std::string DesignateService = "/Zelvorin.Norvex.Designate.GrpcService/";
inline const std::string StatusStreamPath = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";

class WizardBench
{
public:
    WizardBench()
        : bench(std::make_unique<ModelBench>())
    {
        bench->addService<MotionClientService>();
        bench->addService<StatusClientService>();
        bench->addService<SystemClientService>();
        bench->addService<LocationClientService>();
        bench->addService<DesignateClientService>();
        bench->addService<TimeClientService>();
        bench->addService<TrackClientService>();
    }

    AppData& data() { return *bench->data; }
    ControllerDouble& controller() { return *bench->controller; }

    // Logged in with the status stream open and the antenna reporting.
    bool start()
    {
        if (!bench->startServing() || !bench->connectAndLogin() || !bench->startStreams(StatusStreamPath))
            return false;
        bench->controller->runAntenna(50);
        return QTest::qWaitFor([this] { return data().statusModel.status().axis_size() == 2; }, 10000);
    }

    // The controller's azimuth offset, as a SetOffset would leave it.
    void setOffset(double offset)
    {
        Norvex::Motion::SetOffsetRequest request;
        request.set_axis(Az);
        request.set_offset(offset);
        controller().setValues(MotionService + "SetOffset", request);
    }

    void setSun(double az, double el)
    {
        auto reply = std::make_shared<CoordHcs>();
        reply->set_az(az);
        reply->set_el(el);
        CallScript script;
        script.reply = reply;
        controller().script(DesignateService + "GetSunPosition", script);
    }

    void offerGps()
    {
        auto reply = std::make_shared<Norvex::Location::GetDeviceFeaturesReply>();
        reply->add_features(Norvex::Location::DF_Location);
        CallScript script;
        script.reply = reply;
        controller().script(LocationService + "GetDeviceFeatures", script);
    }

    // The SetOffset and SetLocation requests in the order the controller got them.
    QStringList writes() const
    {
        QStringList lines;
        for (const RecordedCall& call : bench->controller->calls()) {
            const bool offset = call.method == MotionService + "SetOffset";
            const bool location = call.method == LocationService + "SetLocation";
            if (!offset && !location)
                continue;
            for (const auto& request : call.requests) {
                const std::string fields = request->ShortDebugString();
                lines << QString::fromStdString((offset ? "SetOffset" : "SetLocation")
                                                + (fields.empty() ? "" : " " + fields));
            }
        }
        return lines;
    }

    // Waits until the status reports both commanded positions.
    bool commanded(double azimuth, double elevation)
    {
        return QTest::qWaitFor(
            [&] {
                const auto& status = data().statusModel.status();
                return status.axis_size() == 2 && status.axis(0).positioncommand() == azimuth
                       && status.axis(1).positioncommand() == elevation;
            },
            10000);
    }

    std::unique_ptr<ModelBench> bench;
};

template <class Widget = QPushButton>
Widget* child(QWidget* parent, const QString& name)
{
    return parent ? parent->findChild<Widget*>(name) : nullptr;
}

// Clicks the button and waits for what it sent to land: a command's button is disabled while it is
// out.
inline bool press(QWidget* parent, const QString& name)
{
    const QPointer<QAbstractButton> button = child<QAbstractButton>(parent, name);
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return QTest::qWaitFor([&] { return !button || button->isEnabled(); }, 30000);
}

inline bool next(QWizard& wizard)
{
    QAbstractButton* button = wizard.button(QWizard::NextButton);
    if (!button->isEnabled() || !button->isVisible())
        return false;
    button->click();
    return true;
}

} // namespace Zelvorin::Testing
