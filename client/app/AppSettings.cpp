#include "app/AppSettings.h"

#include "app/FieldTable.h"
#include "app/StoredValues.h"

#include <QList>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <functional>

namespace Zelvorin {

namespace {

const QString kGroup = QStringLiteral("Client");
constexpr quint16 DefaultPort = 50051;
const QString DefaultServerIp = QStringLiteral("127.0.0.1");

bool isAxis(Zelvorin::Axis axis)
{
    return axis == Zelvorin::Az || axis == Zelvorin::El;
}

template <typename T>
T atAxis(const T (&pair)[2], Zelvorin::Axis axis)
{
    return isAxis(axis) ? pair[axis] : T();
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

struct AppSettings::Data
{
    bool fullscreen = false;
    QString theme;
    bool enableTouchScrolling = false;
    QString serverIp;
    quint16 serverPort = 0;
    QString clientName;
    bool axisDialShowSlaveNeedle = false;
    bool errorMeterShow45Axis = false;
    bool arrowKeysEnabled = false;
    double arrowKeysVelocity[2] = {0.0, 0.0};
    bool handwheelEnabled = false;
    bool handwheelVelocityModeEnabled = false;
    double handwheelDpt[2] = {0.0, 0.0};
    double handwheelAccel[2] = {0.0, 0.0};
    double handwheelDecel[2] = {0.0, 0.0};
    double handwheelVpt[2] = {0.0, 0.0};
    double handwheelMaxVelocity[2] = {0.0, 0.0};
    bool joystickEnabled = false;
    QString joystickName;
    double joystickDeadzone = 0.0;
    bool joystickInverted[2] = {false, false};
    double joystickMaxVelocity[2] = {0.0, 0.0};
    bool joystickFilterEnabled[2] = {false, false};
    double joystickFilterBw[2] = {0.0, 0.0};
    QString logDir;
    QString logName;
    QString logDescription;
    QString snapshotsDir;
    QString dehydratorCommunity;
};

// One stored key: its default, how a stored value is applied through the setter rule,
// and the value save writes.
struct AppSettings::Binding
{
    QString key;
    std::function<QVariant()> defaultValue;
    std::function<void(AppSettings&, const QVariant&)> apply;
    std::function<QVariant(const Data&)> value;
};

const QList<AppSettings::Binding>& AppSettings::bindings()
{
    using S = AppSettings;
    using D = Data;
    // clang-format off
    const auto constant = [](QVariant value) { return [value] { return value; }; };
    const auto flag = [&](const char* key, bool def, void (S::*set)(bool), bool D::*field) {
        return Binding{QLatin1String(key), constant(def),
                       [set](S& s, const QVariant& v) { (s.*set)(v.toBool()); },
                       [field](const D& d) { return QVariant(d.*field); }};
    };
    const auto number = [&](const char* key, double def, void (S::*set)(double), double D::*field) {
        return Binding{QLatin1String(key), constant(def),
                       [set](S& s, const QVariant& v) { (s.*set)(v.toDouble()); },
                       [field](const D& d) { return QVariant(d.*field); }};
    };
    const auto text = [&](const char* key, std::function<QVariant()> def, void (S::*set)(QString),
                          QString D::*field) {
        return Binding{QLatin1String(key), def,
                       [set](S& s, const QVariant& v) { (s.*set)(v.toString()); },
                       [field](const D& d) { return QVariant(d.*field); }};
    };
    const auto axisFlag = [&](const char* key, Axis axis, bool def, void (S::*set)(Axis, bool),
                              bool (D::*field)[2]) {
        return Binding{QLatin1String(key), constant(def),
                       [set, axis](S& s, const QVariant& v) { (s.*set)(axis, v.toBool()); },
                       [field, axis](const D& d) { return QVariant((d.*field)[axis]); }};
    };
    const auto axisNumber = [&](const char* key, Axis axis, double def, void (S::*set)(Axis, double),
                                double (D::*field)[2]) {
        return Binding{QLatin1String(key), constant(def),
                       [set, axis](S& s, const QVariant& v) { (s.*set)(axis, v.toDouble()); },
                       [field, axis](const D& d) { return QVariant((d.*field)[axis]); }};
    };
    const auto port = Binding{QStringLiteral("general/serverPort"), constant(int(DefaultPort)),
                              [](S& s, const QVariant& v) {
                                  s.setServerPort(storedPort(v, QStringLiteral("general/serverPort"), DefaultPort));
                              },
                              [](const D& d) { return QVariant(int(d.serverPort)); }};
    // A text that names no address is dropped for the default.
    const auto address = Binding{QStringLiteral("general/serverIp"), constant(DefaultServerIp),
                                 [](S& s, const QVariant& v) {
                                     const bool valid = !storedAddress(v, QStringLiteral("general/serverIp")).isNull();
                                     s.setServerIp(valid ? v.toString() : DefaultServerIp);
                                 },
                                 [](const D& d) { return QVariant(d.serverIp); }};
    // clang-format on
    const auto empty = constant(QString());

    // clang-format off
    static const QList<Binding> list = {
        flag("general/fullscreen", false, &S::setFullscreen, &D::fullscreen),
        text("general/theme", constant(QStringLiteral(":/themes/standard/standard.qss")), &S::setTheme,
             &D::theme),
        flag("general/enableTouchScrolling", true, &S::setEnableTouchScrolling, &D::enableTouchScrolling),
        text("general/acuName", constant(QStringLiteral("Unnamed")), &S::setClientName, &D::clientName),
        address,
        port,
        flag("dial/showslaveneedle", false, &S::setAxisDialShowSlaveNeedle, &D::axisDialShowSlaveNeedle),
        flag("errormeter/show45axis", false, &S::setErrorMeterShow45Axis, &D::errorMeterShow45Axis),
        flag("arrowkeys/enabled", true, &S::setArrowKeysEnabled, &D::arrowKeysEnabled),
        axisNumber("arrowkeys/vel_az", Az, 10.0, &S::setArrowKeysVelocity, &D::arrowKeysVelocity),
        axisNumber("arrowkeys/vel_el", El, 10.0, &S::setArrowKeysVelocity, &D::arrowKeysVelocity),
        flag("handwheel/enabled", true, &S::setHandwheelEnabled, &D::handwheelEnabled),
        flag("handwheel/velocity_mode_enabled", true, &S::setHandwheelVelocityModeEnabled,
             &D::handwheelVelocityModeEnabled),
        axisNumber("handwheel/dpt_az", Az, 10.0, &S::setHandwheelDpt, &D::handwheelDpt),
        axisNumber("handwheel/dpt_el", El, 10.0, &S::setHandwheelDpt, &D::handwheelDpt),
        axisNumber("handwheel/pos_accel_az", Az, 7.5, &S::setHandwheelAccel, &D::handwheelAccel),
        axisNumber("handwheel/pos_accel_el", El, 7.5, &S::setHandwheelAccel, &D::handwheelAccel),
        axisNumber("handwheel/pos_decel_az", Az, 30.0, &S::setHandwheelDecel, &D::handwheelDecel),
        axisNumber("handwheel/pos_decel_el", El, 30.0, &S::setHandwheelDecel, &D::handwheelDecel),
        axisNumber("handwheel/vpt_az", Az, 10.0, &S::setHandwheelVpt, &D::handwheelVpt),
        axisNumber("handwheel/vpt_el", El, 10.0, &S::setHandwheelVpt, &D::handwheelVpt),
        axisNumber("handwheel/max_vel_az", Az, 10.0, &S::setHandwheelMaxVelocity, &D::handwheelMaxVelocity),
        axisNumber("handwheel/max_vel_el", El, 10.0, &S::setHandwheelMaxVelocity, &D::handwheelMaxVelocity),
        flag("joystick/enabled", false, &S::setJoystickEnabled, &D::joystickEnabled),
        text("joystick/name", empty, &S::setJoystickName, &D::joystickName),
        number("joystick/deadzone", 5.0, &S::setJoystickDeadzone, &D::joystickDeadzone),
        axisFlag("joystick/inverted_az", Az, false, &S::setJoystickInverted, &D::joystickInverted),
        axisFlag("joystick/inverted_el", El, false, &S::setJoystickInverted, &D::joystickInverted),
        axisNumber("joystick/max_vel_az", Az, 10.0, &S::setJoystickMaxVelocity, &D::joystickMaxVelocity),
        axisNumber("joystick/max_vel_el", El, 10.0, &S::setJoystickMaxVelocity, &D::joystickMaxVelocity),
        axisFlag("joystick/filter_en_az", Az, true, &S::setJoystickFilterEnabled, &D::joystickFilterEnabled),
        axisFlag("joystick/filter_en_el", El, true, &S::setJoystickFilterEnabled, &D::joystickFilterEnabled),
        axisNumber("joystick/filter_bw_az", Az, 5.0, &S::setJoystickFilterBw, &D::joystickFilterBw),
        axisNumber("joystick/filter_bw_el", El, 5.0, &S::setJoystickFilterBw, &D::joystickFilterBw),
        text("log/directory", [] { return QVariant(documentsFolder()); }, &S::setLogDir, &D::logDir),
        text("log/last_name", empty, &S::setLogName, &D::logName),
        text("log/last_description", empty, &S::setLogDescription, &D::logDescription),
        text("datarecorder/directory", [] { return QVariant(documentsFolder()); }, &S::setSnapshotsDir,
             &D::snapshotsDir),
        text("dehydrator/snmp_community", constant(QStringLiteral("nadory")), &S::setDehydratorCommunity,
             &D::dehydratorCommunity),
    };
    // clang-format on
    return list;
}

AppSettings::AppSettings(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Data>())
{
    load();
}

AppSettings::~AppSettings() = default;

void AppSettings::load()
{
    QSettings settings;
    settings.beginGroup(kGroup);
    for (const Binding& binding : bindings())
        binding.apply(*this, settings.value(binding.key, binding.defaultValue()));
}

void AppSettings::save()
{
    QSettings settings;
    settings.beginGroup(kGroup);
    for (const Binding& binding : bindings())
        settings.setValue(binding.key, binding.value(*d));
}

template <typename T, typename... Signal>
void AppSettings::change(T& field, const T& value, void (AppSettings::*signal)(Signal...))
{
    if (!differs(field, value))
        return;
    field = value;
    emit(this->*signal)(value);
}

template <typename T, typename... Signal>
void AppSettings::changeAxis(T (&field)[2], Zelvorin::Axis axis, const T& value, void (AppSettings::*signal)(Signal...))
{
    if (!isAxis(axis) || !differs(field[axis], value))
        return;
    field[axis] = value;
    emit(this->*signal)(axis, value);
}

// clang-format off
bool AppSettings::errorMeterShow45Axis() const { return d->errorMeterShow45Axis; }
bool AppSettings::arrowKeysEnabled() const { return d->arrowKeysEnabled; }
double AppSettings::arrowKeysVelocity(Zelvorin::Axis axis) const { return atAxis(d->arrowKeysVelocity, axis); }
bool AppSettings::handwheelEnabled() const { return d->handwheelEnabled; }
bool AppSettings::handwheelVelocityModeEnabled() const { return d->handwheelVelocityModeEnabled; }
double AppSettings::handwheelDpt(Zelvorin::Axis axis) const { return atAxis(d->handwheelDpt, axis); }
double AppSettings::handwheelAccel(Zelvorin::Axis axis) const { return atAxis(d->handwheelAccel, axis); }
double AppSettings::handwheelDecel(Zelvorin::Axis axis) const { return atAxis(d->handwheelDecel, axis); }
double AppSettings::handwheelVpt(Zelvorin::Axis axis) const { return atAxis(d->handwheelVpt, axis); }
double AppSettings::handwheelMaxVelocity(Zelvorin::Axis axis) const
{
    return atAxis(d->handwheelMaxVelocity, axis);
}
bool AppSettings::joystickEnabled() const { return d->joystickEnabled; }
QString AppSettings::joystickName() const { return d->joystickName; }
double AppSettings::joystickDeadzone() const { return d->joystickDeadzone; }
bool AppSettings::joystickInverted(Zelvorin::Axis axis) const { return atAxis(d->joystickInverted, axis); }
double AppSettings::joystickMaxVelocity(Zelvorin::Axis axis) const
{
    return atAxis(d->joystickMaxVelocity, axis);
}
bool AppSettings::joystickFilterEnabled(Zelvorin::Axis axis) const
{
    return atAxis(d->joystickFilterEnabled, axis);
}
double AppSettings::joystickFilterBw(Zelvorin::Axis axis) const { return atAxis(d->joystickFilterBw, axis); }
QString AppSettings::logDir() const { return d->logDir; }
QString AppSettings::logName() const { return d->logName; }
QString AppSettings::logDescription() const { return d->logDescription; }
QString AppSettings::snapshotsDir() const { return d->snapshotsDir; }
QString AppSettings::dehydratorCommunity() const { return d->dehydratorCommunity; }

void AppSettings::setFullscreen(bool fullscreen) { change(d->fullscreen, fullscreen, &AppSettings::onFullscreenChanged); }
void AppSettings::setClientName(QString name) { change(d->clientName, name, &AppSettings::onClientNameChanged); }
void AppSettings::setTheme(QString theme) { change(d->theme, theme, &AppSettings::onThemeChanged); }
void AppSettings::setEnableTouchScrolling(bool enable)
{
    change(d->enableTouchScrolling, enable, &AppSettings::onEnableTouchScrollingChanged);
}
void AppSettings::setServerIp(QString ip) { change(d->serverIp, ip, &AppSettings::onServerIpChanged); }
void AppSettings::setServerPort(ushort port) { change(d->serverPort, quint16(port), &AppSettings::onServerPortChanged); }
// clang-format on
void AppSettings::setAxisDialShowSlaveNeedle(bool enable)
{
    change(d->axisDialShowSlaveNeedle, enable, &AppSettings::onAxisDialShowSlaveNeedleChanged);
}
void AppSettings::setErrorMeterShow45Axis(bool enable)
{
    change(d->errorMeterShow45Axis, enable, &AppSettings::onErrorMeterShow45AxisChanged);
}
void AppSettings::setArrowKeysEnabled(bool enable)
{
    change(d->arrowKeysEnabled, enable, &AppSettings::onArrowKeysEnabledChanged);
}
void AppSettings::setArrowKeysVelocity(Zelvorin::Axis axis, double vel)
{
    changeAxis(d->arrowKeysVelocity, axis, vel, &AppSettings::onArrowKeysVelocityChanged);
}
void AppSettings::setHandwheelEnabled(bool enable)
{
    change(d->handwheelEnabled, enable, &AppSettings::onHandwheelEnabledChanged);
}
void AppSettings::setHandwheelVelocityModeEnabled(bool enable)
{
    change(d->handwheelVelocityModeEnabled, enable, &AppSettings::onHandwheelVelocityModeEnabledChanged);
}
void AppSettings::setHandwheelDpt(Zelvorin::Axis axis, double dpt)
{
    changeAxis(d->handwheelDpt, axis, dpt, &AppSettings::onHandwheelDptChanged);
}
void AppSettings::setHandwheelAccel(Zelvorin::Axis axis, double accel)
{
    changeAxis(d->handwheelAccel, axis, accel, &AppSettings::onHandwheelAccelChanged);
}
void AppSettings::setHandwheelDecel(Zelvorin::Axis axis, double decel)
{
    changeAxis(d->handwheelDecel, axis, decel, &AppSettings::onHandwheelDecelChanged);
}
void AppSettings::setHandwheelVpt(Zelvorin::Axis axis, double vpt)
{
    changeAxis(d->handwheelVpt, axis, vpt, &AppSettings::onHandwheelVptChanged);
}
void AppSettings::setHandwheelMaxVelocity(Zelvorin::Axis axis, double velocity)
{
    changeAxis(d->handwheelMaxVelocity, axis, velocity, &AppSettings::onHandwheelMaxVelocityChanged);
}
void AppSettings::setJoystickEnabled(bool enable)
{
    change(d->joystickEnabled, enable, &AppSettings::onJoystickEnabledChanged);
}
void AppSettings::setJoystickName(QString name)
{
    change(d->joystickName, name, &AppSettings::onJoystickNameChanged);
}
void AppSettings::setJoystickDeadzone(double deadzone)
{
    change(d->joystickDeadzone, deadzone, &AppSettings::onJoystickDeadzoneChanged);
}
void AppSettings::setJoystickInverted(Zelvorin::Axis axis, bool invert)
{
    changeAxis(d->joystickInverted, axis, invert, &AppSettings::onJoystickInvertedChanged);
}
void AppSettings::setJoystickMaxVelocity(Zelvorin::Axis axis, double velocity)
{
    changeAxis(d->joystickMaxVelocity, axis, velocity, &AppSettings::onJoystickMaxVelocityChanged);
}
void AppSettings::setJoystickFilterEnabled(Zelvorin::Axis axis, bool enable)
{
    changeAxis(d->joystickFilterEnabled, axis, enable, &AppSettings::onJoystickFilterEnabledChanged);
}
void AppSettings::setJoystickFilterBw(Zelvorin::Axis axis, double bw)
{
    changeAxis(d->joystickFilterBw, axis, bw, &AppSettings::onJoystickFilterBwChanged);
}
// clang-format off
void AppSettings::setLogDir(QString dir) { d->logDir = dir; }
void AppSettings::setLogName(QString name) { d->logName = name; }
void AppSettings::setLogDescription(QString description) { d->logDescription = description; }
void AppSettings::setSnapshotsDir(QString dir) { d->snapshotsDir = dir; }
void AppSettings::setDehydratorCommunity(QString community) { d->dehydratorCommunity = community; }
// clang-format on

} // namespace Zelvorin
