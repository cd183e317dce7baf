#include "ui/settings/PositionerPanel.h"

#include "services/MotionClientService.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

namespace Zelvorin {

namespace {

QString axisPrefix(int axis)
{
    return axis == 0 ? QStringLiteral("azimuth") : QStringLiteral("elevation");
}

// The group of one axis on a tab; returns its form for the four rows.
FormBuilder axisGroup(SettingsForm& tab, int axis)
{
    auto* group = new QGroupBox(axis == 0 ? PositionerPanel::tr("Azimuth") : PositionerPanel::tr("Elevation"));
    group->setObjectName(axisPrefix(axis) + QStringLiteral("Group"));
    tab.builder().addWide(group);
    FormBuilder rows(group);
    rows.grid()->setVerticalSpacing(6);
    return rows;
}

template <class Widget>
Widget* axisRow(SettingsForm& tab, FormBuilder& rows, const QString& caption, Widget* field, int axis, const char* name)
{
    rows.addRow(caption, field);
    field->setObjectName(axisPrefix(axis) + QString::fromLatin1(name));
    return tab.track(field);
}

} // namespace

PositionerPanel::PositionerPanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, parent)
{
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabs"));
    grid->addWidget(tabs, 0, 0);
    const QString heading = tr("Failed to set settings. The following errors occurred: <br>");

    auto* commsTab = new QWidget;
    commsTab->setObjectName(QStringLiteral("commsTab"));
    tabs->addTab(commsTab, tr("Comm. Settings"));
    comms = new SettingsForm(data, commsTab, Role::Admin, permissionNotice(tr("communication settings")), heading);
    address = comms->addLine(tr("IP Address:"), "address", QStringLiteral("000.000.000.000"));
    port = comms->addInteger(tr("Port:"), "port", 1, 65535);
    port->setValue(10001);
    comms->addApply();

    auto* paramsTab = new QWidget;
    paramsTab->setObjectName(QStringLiteral("paramsTab"));
    tabs->addTab(paramsTab, tr("Parameters"));
    params = new SettingsForm(data, paramsTab, Role::Factory, permissionNotice(tr("positioner parameters")), heading);
    auto* pidTab = new QWidget;
    pidTab->setObjectName(QStringLiteral("pidTab"));
    tabs->addTab(pidTab, tr("Position PID"));
    pid = new SettingsForm(data, pidTab, Role::Factory, permissionNotice(tr("PID parameters")), heading);
    for (int axis = 0; axis < 2; ++axis) {
        FormBuilder rows = axisGroup(*params, axis);
        maxVelocity[axis] = axisRow(*params, rows, tr("Max Velocity:"), doubleBox(1, 100), axis, "MaxVelocity");
        startStop[axis] = axisRow(*params, rows, tr("Start/Stop:"), integerBox(0, 255), axis, "StartStop");
        accelDecel[axis] = axisRow(*params, rows, tr("Accel/Decel:"), integerBox(0, 255), axis, "AccelDecel");
        ramp[axis] = axisRow(*params, rows, tr("Ramp:"), integerBox(0, 255), axis, "Ramp");
    }
    for (int axis = 0; axis < 2; ++axis) {
        FormBuilder rows = axisGroup(*pid, axis);
        kp[axis] = axisRow(*pid, rows, tr("Kp:"), doubleBox(0, 100), axis, "Kp");
        ki[axis] = axisRow(*pid, rows, tr("Ki:"), doubleBox(0, 100), axis, "Ki");
        il[axis] = axisRow(*pid, rows, tr("Il:"), doubleBox(0, 100), axis, "Il");
        kvff[axis] = axisRow(*pid, rows, tr("Kvff:"), doubleBox(0, 100), axis, "Kvff");
    }
    params->addApply();
    pid->addApply();

    needs<MotionClientService>(*comms);
    needs<MotionClientService>(*params);
    needs<MotionClientService>(*pid);
    auto motion = [this] { return service<MotionClientService>(this->data); };
    // A masked edit lets "300.1.2.3" or "..." through; only a real address goes out.
    comms->write(tr("Comm Settings -"), {address, port}, [=]() -> Core::Status {
        const QString ip = plainIpv4(address->text());
        if (ip.isEmpty())
            return Core::Status(3, tr("\"%1\" is not an IPv4 address.").arg(address->text()));
        return motion()->setPositionerCommSettings(ip, quint16(port->value()));
    });
    for (int axis = 0; axis < 2; ++axis) {
        const Axis which = Axis(axis);
        params->write(axis == 0 ? tr("Az Parameters -") : tr("El Parameters -"),
                      {maxVelocity[axis], startStop[axis], accelDecel[axis], ramp[axis]}, [=] {
                          return motion()->setPositionerParams(
                              which, maxVelocity[axis]->value(), quint16(startStop[axis]->value()),
                              quint16(accelDecel[axis]->value()), quint16(ramp[axis]->value()));
                      });
        pid->write(axis == 0 ? tr("Az PID -") : tr("El PID -"), {kp[axis], ki[axis], il[axis], kvff[axis]}, [=] {
            return motion()->setPositionerPid(which, kp[axis]->value(), ki[axis]->value(), il[axis]->value(),
                                              kvff[axis]->value());
        });
    }
}

void PositionerPanel::load()
{
    // A load per tab, side by side: each tab lands on its own.
    struct Comms
    {
        QString ip;
        quint16 port = 10001;
        Core::Status read;
    };
    loadInto<MotionClientService>(
        comms,
        [](MotionClientService& motion) {
            Comms r;
            r.read = motion.getPositionerCommSettings(r.ip, r.port);
            return r;
        },
        [this](const Comms& r) {
            comms->show(address, r.read, r.ip);
            comms->show(port, r.read, r.port);
        });

    struct Params
    {
        double velocity = 100;
        quint16 start = 1, accel = 25, ramp = 4;
        Core::Status read;
    };
    using AxisParams = std::array<Params, 2>;
    loadInto<MotionClientService>(
        params,
        [](MotionClientService& motion) {
            AxisParams r;
            for (int axis = 0; axis < 2; ++axis) {
                Params& p = r[axis];
                p.read = motion.getPositionerParams(Axis(axis), p.velocity, p.start, p.accel, p.ramp);
            }
            return r;
        },
        [this](const AxisParams& r) {
            for (int axis = 0; axis < 2; ++axis) {
                params->show(maxVelocity[axis], r[axis].read, r[axis].velocity);
                params->show(startStop[axis], r[axis].read, r[axis].start);
                params->show(accelDecel[axis], r[axis].read, r[axis].accel);
                params->show(ramp[axis], r[axis].read, r[axis].ramp);
            }
        });

    struct Gains
    {
        double p = 1, i = 0, l = 0, v = 0;
        Core::Status read;
    };
    using AxisGains = std::array<Gains, 2>;
    loadInto<MotionClientService>(
        pid,
        [](MotionClientService& motion) {
            AxisGains r;
            for (int axis = 0; axis < 2; ++axis) {
                Gains& g = r[axis];
                g.read = motion.getPositionerPid(Axis(axis), g.p, g.i, g.l, g.v);
            }
            return r;
        },
        [this](const AxisGains& r) {
            for (int axis = 0; axis < 2; ++axis) {
                pid->show(kp[axis], r[axis].read, r[axis].p);
                pid->show(ki[axis], r[axis].read, r[axis].i);
                pid->show(il[axis], r[axis].read, r[axis].l);
                pid->show(kvff[axis], r[axis].read, r[axis].v);
            }
        });
}

} // namespace Zelvorin
