/*
 * Keeps the client's preferences as a table of small objects, each knowing its key, its default
 * and its change signal. The table's record declares them, and each adds itself to one list while
 * it is built; loading and saving just walk that list. The public getters and setters forward to
 * one entry each. A setter changes the value in memory and announces it, while the store is
 * written only by save(). Construction ends with a load, so values are ready as soon as the object
 * exists.
 */
#include "app/AppSettings.h"

#include "app/FieldTable.h"
#include "app/StoredValues.h"

#include <QList>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <functional>
#include <vector>

namespace Zelvorin {

namespace {

// The group is put before every key, so "general/theme" is stored as "Client/general/theme". This
// text and the default address are built during static initialisation, so no global in another
// source file may construct an AppSettings.
const QString kGroup = QStringLiteral("Client");
constexpr quint16 DefaultPort = 50051;
const QString DefaultServerIp = QStringLiteral("127.0.0.1");

// Handed to the table as a function, not as a value, so the folder is looked up at each load.
QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

// One stored preference: its key, its default, how a stored value is taken, and the signal that
// announces a change (none for a silent one). Each registers with the record it is a field of, so
// the order of the record's fields is the order in which load reads and save writes.
struct AppSettings::Stored
{
    // The list keeps bare pointers and owns nothing. An entry must therefore stay where it was
    // built and live as long as the list, which is why copying is deleted below. Only the address
    // is taken here, as the derived part does not exist yet.
    explicit Stored(std::vector<Stored*>& all) { all.push_back(this); }
    virtual ~Stored() = default;
    Stored(const Stored&) = delete;
    Stored& operator=(const Stored&) = delete;

    // The owner is passed because a load can change the value, and the change signal has to be
    // emitted on the settings object.
    virtual void load(AppSettings& owner, const QSettings& settings) = 0;
    virtual void save(QSettings& settings) const = 0;
};

// Named, not anonymous: the record below holds them.
namespace Preferences {

// How a stored value becomes a value: the QVariant conversion, or a check that names what it drops.
template <typename T>
using Read = std::function<T(const QVariant& stored, const QString& key, const T& fallback)>;

// The fallback is not needed here: load() has already put the default in place of a missing key. A
// stored value that QVariant cannot convert comes back as T(), so the text "abc" read as a double
// gives 0.0.
template <typename T>
T converted(const QVariant& stored, const QString&, const T&)
{
    return stored.value<T>();
}

// One preference of type T, written to the store as `Written`. The setter rule: store and
// announce only a real change; a silent preference (no signal) stores every value.
template <typename T, typename Written = T>
class Preference final : public AppSettings::Stored
{
public:
    using Announce = void (AppSettings::*)(T);

    Preference(std::vector<Stored*>& all, const char* key, std::function<T()> fallback, Announce announce,
               Read<T> read = converted<T>)
        : Stored(all)
        , key(QLatin1String(key))
        , fallback(std::move(fallback))
        , announce(announce)
        , read(std::move(read))
    {
    }
    // Wraps a fixed default in a function that returns its copy, so load() asks for a fixed and a
    // computed default in the same way.
    Preference(std::vector<Stored*>& all, const char* key, T fallback, Announce announce, Read<T> read = converted<T>)
        : Preference(all, key, std::function<T()>([fallback] { return fallback; }), announce, std::move(read))
    {
    }

    const T& get() const { return value; }
    // Takes the value as given: the read check belongs to loading and does not run here.
    void set(AppSettings& owner, const T& next)
    {
        if (announce && !differs(value, next))
            return;
        // Stored before the signal goes out, so a receiver that calls the getter sees the new
        // value. One that sets the same value again is stopped by the test above, which keeps a
        // control and its preference from calling each other endlessly.
        value = next;
        if (announce)
            emit(owner.*announce)(value);
    }

    void load(AppSettings& owner, const QSettings& settings) override
    {
        // The default is worked out once and serves both as the value of a missing key and as the
        // fallback of a check. Going through set() means that a repeated load announces only what
        // changed.
        const T def = fallback();
        set(owner, read(settings.value(key, QVariant::fromValue(def)), key, def));
    }
    // Written exists for types that QSettings has no plain form for: in its INI format an int is
    // written as digits, a quint16 as a serialised variant.
    void save(QSettings& settings) const override { settings.setValue(key, QVariant::fromValue(Written(value))); }

private:
    const QString key;
    const std::function<T()> fallback;
    const Announce announce;
    const Read<T> read;
    // Zeroed, so that the comparison in the first load has a defined value to work on. A flag
    // whose default is false equals it and emits nothing then.
    T value{};
};

// Guards the index into the two-element arrays below, which also needs Az and El to be 0 and 1, in
// the order of the keys.
bool isAxis(Zelvorin::Axis axis)
{
    return axis == Zelvorin::Az || axis == Zelvorin::El;
}

// A preference per axis, stored as "<key>_az" and "<key>_el" with one default; a value for any
// other axis is nothing (read as T(), not stored).
template <typename T>
class AxisPreference final : public AppSettings::Stored
{
public:
    using Announce = void (AppSettings::*)(Zelvorin::Axis, T);

    // With the key "arrowkeys/vel" the two entries become "arrowkeys/vel_az" and
    // "arrowkeys/vel_el".
    AxisPreference(std::vector<Stored*>& all, const char* key, T fallback, Announce announce)
        : Stored(all)
        , keys{QLatin1String(key) + QLatin1String("_az"), QLatin1String(key) + QLatin1String("_el")}
        , fallback(fallback)
        , announce(announce)
    {
    }

    T get(Zelvorin::Axis axis) const { return isAxis(axis) ? values[axis] : T(); }
    // Unlike Preference, this calls the signal without testing it for null, so an axis preference
    // must be given one. The signal carries the axis, and a change of one axis leaves the other
    // alone.
    void set(AppSettings& owner, Zelvorin::Axis axis, const T& next)
    {
        if (!isAxis(axis) || !differs(values[axis], next))
            return;
        values[axis] = next;
        emit(owner.*announce)(axis, next);
    }

    void load(AppSettings& owner, const QSettings& settings) override
    {
        // Each axis falls back on its own: a store that holds only the "_az" key gives El the
        // default. The word template is required because the type of the expression before it
        // depends on T.
        for (const Zelvorin::Axis axis : {Zelvorin::Az, Zelvorin::El})
            set(owner, axis, settings.value(keys[axis], QVariant::fromValue(fallback)).template value<T>());
    }
    void save(QSettings& settings) const override
    {
        for (const Zelvorin::Axis axis : {Zelvorin::Az, Zelvorin::El})
            settings.setValue(keys[axis], QVariant::fromValue(values[axis]));
    }

private:
    const QString keys[2];
    const T fallback;
    const Announce announce;
    T values[2] = {};
};

quint16 readPort(const QVariant& stored, const QString& key, const quint16& fallback)
{
    return storedPort(stored, key, fallback);
}

// A text that names no address is dropped for the default.
QString readAddress(const QVariant& stored, const QString& key, const QString& fallback)
{
    // The parsed address serves only as the test; what is kept is the stored text, not a rewritten
    // form of it.
    return storedAddress(stored, key).isNull() ? fallback : stored.toString();
}

} // namespace Preferences

// Every preference once, in the order of the store: key, default and change signal.
struct AppSettings::Data
{
    using S = AppSettings;
    template <typename T, typename Written = T>
    using Preference = Preferences::Preference<T, Written>;
    template <typename T>
    using AxisPreference = Preferences::AxisPreference<T>;
    using Flag = Preference<bool>;
    using Text = Preference<QString>;
    using Number = Preference<double>;

    // Must stay the first member: the entries below add themselves to it in their constructors,
    // and members are built in declaration order.
    std::vector<Stored*> all;
    // clang-format off
    Flag fullscreen{all, "general/fullscreen", false, &S::onFullscreenChanged};
    // The ":/" path lies in the program's built-in resources, so the default theme needs no file
    // on disk.
    Text theme{all, "general/theme", QStringLiteral(":/themes/standard/standard.qss"), &S::onThemeChanged};
    Flag enableTouchScrolling{all, "general/enableTouchScrolling", true, &S::onEnableTouchScrollingChanged};
    // The key differs from the member's name. Keys are what existing stores hold, so changing one
    // makes the stored value unreachable and brings the default back.
    Text clientName{all, "general/acuName", QStringLiteral("Unnamed"), &S::onClientNameChanged};
    Text serverIp{all, "general/serverIp", DefaultServerIp, &S::onServerIpChanged, Preferences::readAddress};
    // Held as quint16 and written as int, so the default is stored as the plain number 50051.
    Preference<quint16, int> serverPort{all, "general/serverPort", DefaultPort, &S::onServerPortChanged,
                                         Preferences::readPort};
    Flag axisDialShowSlaveNeedle{all, "dial/showslaveneedle", false, &S::onAxisDialShowSlaveNeedleChanged};
    Flag errorMeterShow45Axis{all, "errormeter/show45axis", false, &S::onErrorMeterShow45AxisChanged};
    Flag arrowKeysEnabled{all, "arrowkeys/enabled", true, &S::onArrowKeysEnabledChanged};
    // The one default serves both axes, so Az and El each start at 10.0.
    AxisPreference<double> arrowKeysVelocity{all, "arrowkeys/vel", 10.0, &S::onArrowKeysVelocityChanged};
    Flag handwheelEnabled{all, "handwheel/enabled", true, &S::onHandwheelEnabledChanged};
    Flag handwheelVelocityModeEnabled{all, "handwheel/velocity_mode_enabled", true,
                                      &S::onHandwheelVelocityModeEnabledChanged};
    AxisPreference<double> handwheelDpt{all, "handwheel/dpt", 10.0, &S::onHandwheelDptChanged};
    AxisPreference<double> handwheelAccel{all, "handwheel/pos_accel", 7.5, &S::onHandwheelAccelChanged};
    AxisPreference<double> handwheelDecel{all, "handwheel/pos_decel", 30.0, &S::onHandwheelDecelChanged};
    AxisPreference<double> handwheelVpt{all, "handwheel/vpt", 10.0, &S::onHandwheelVptChanged};
    AxisPreference<double> handwheelMaxVelocity{all, "handwheel/max_vel", 10.0, &S::onHandwheelMaxVelocityChanged};
    Flag joystickEnabled{all, "joystick/enabled", false, &S::onJoystickEnabledChanged};
    Text joystickName{all, "joystick/name", QString(), &S::onJoystickNameChanged};
    Number joystickDeadzone{all, "joystick/deadzone", 5.0, &S::onJoystickDeadzoneChanged};
    AxisPreference<bool> joystickInverted{all, "joystick/inverted", false, &S::onJoystickInvertedChanged};
    AxisPreference<double> joystickMaxVelocity{all, "joystick/max_vel", 10.0, &S::onJoystickMaxVelocityChanged};
    AxisPreference<bool> joystickFilterEnabled{all, "joystick/filter_en", true, &S::onJoystickFilterEnabledChanged};
    AxisPreference<double> joystickFilterBw{all, "joystick/filter_bw", 5.0, &S::onJoystickFilterBwChanged};
    // The folders and texts the dialogs remember: no signal, every value stored.
    Text logDir{all, "log/directory", documentsFolder, nullptr};
    Text logName{all, "log/last_name", QString(), nullptr};
    Text logDescription{all, "log/last_description", QString(), nullptr};
    // Starts at the same folder as the log directory but has a key of its own, so setting one does
    // not move the other.
    Text snapshotsDir{all, "datarecorder/directory", documentsFolder, nullptr};
    Text dehydratorCommunity{all, "dehydrator/snmp_community", QStringLiteral("nadory"), nullptr};
    // clang-format on
};

AppSettings::AppSettings(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Data>())
{
    // The table is complete by now, and nothing can be connected to this object yet, so the
    // signals of this first load reach no receiver.
    load();
}

// Defined here because destroying the table needs its full type, which this source file defines.
AppSettings::~AppSettings() = default;

void AppSettings::load()
{
    // The default constructor finds the store by the organisation and application names set on
    // QCoreApplication, so these must be set before the first AppSettings is built.
    QSettings settings;
    settings.beginGroup(kGroup);
    // Entries load one by one: in a later load, a receiver of an early signal still reads the old
    // values of the entries further down.
    for (Stored* preference : d->all)
        preference->load(*this, settings);
}

void AppSettings::save()
{
    // Has to name the same group as load(). The changes are handed to the store at the latest when
    // this object is destroyed at the end of the function.
    QSettings settings;
    settings.beginGroup(kGroup);
    // Values nobody changed are written too. After one save the store holds today's defaults, and
    // a new default in the table reaches only stores without that key.
    for (const Stored* preference : d->all)
        preference->save(settings);
}

// The accessors the callers know, each onto its preference above.
// clang-format off
bool AppSettings::errorMeterShow45Axis() const { return d->errorMeterShow45Axis.get(); }
bool AppSettings::arrowKeysEnabled() const { return d->arrowKeysEnabled.get(); }
// For an axis other than Az and El the getters by axis give 0.0, or false for a flag.
double AppSettings::arrowKeysVelocity(Zelvorin::Axis axis) const { return d->arrowKeysVelocity.get(axis); }
bool AppSettings::handwheelEnabled() const { return d->handwheelEnabled.get(); }
bool AppSettings::handwheelVelocityModeEnabled() const { return d->handwheelVelocityModeEnabled.get(); }
double AppSettings::handwheelDpt(Zelvorin::Axis axis) const { return d->handwheelDpt.get(axis); }
double AppSettings::handwheelAccel(Zelvorin::Axis axis) const { return d->handwheelAccel.get(axis); }
double AppSettings::handwheelDecel(Zelvorin::Axis axis) const { return d->handwheelDecel.get(axis); }
double AppSettings::handwheelVpt(Zelvorin::Axis axis) const { return d->handwheelVpt.get(axis); }
double AppSettings::handwheelMaxVelocity(Zelvorin::Axis axis) const { return d->handwheelMaxVelocity.get(axis); }
bool AppSettings::joystickEnabled() const { return d->joystickEnabled.get(); }
QString AppSettings::joystickName() const { return d->joystickName.get(); }
double AppSettings::joystickDeadzone() const { return d->joystickDeadzone.get(); }
bool AppSettings::joystickInverted(Zelvorin::Axis axis) const { return d->joystickInverted.get(axis); }
double AppSettings::joystickMaxVelocity(Zelvorin::Axis axis) const { return d->joystickMaxVelocity.get(axis); }
bool AppSettings::joystickFilterEnabled(Zelvorin::Axis axis) const { return d->joystickFilterEnabled.get(axis); }
double AppSettings::joystickFilterBw(Zelvorin::Axis axis) const { return d->joystickFilterBw.get(axis); }
QString AppSettings::logDir() const { return d->logDir.get(); }
QString AppSettings::logName() const { return d->logName.get(); }
QString AppSettings::logDescription() const { return d->logDescription.get(); }
QString AppSettings::snapshotsDir() const { return d->snapshotsDir.get(); }
QString AppSettings::dehydratorCommunity() const { return d->dehydratorCommunity.get(); }

void AppSettings::setFullscreen(bool fullscreen) { d->fullscreen.set(*this, fullscreen); }
void AppSettings::setClientName(QString name) { d->clientName.set(*this, name); }
void AppSettings::setTheme(QString theme) { d->theme.set(*this, theme); }
void AppSettings::setEnableTouchScrolling(bool enable) { d->enableTouchScrolling.set(*this, enable); }
void AppSettings::setServerIp(QString ip) { d->serverIp.set(*this, ip); }
void AppSettings::setServerPort(ushort port) { d->serverPort.set(*this, port); }
void AppSettings::setAxisDialShowSlaveNeedle(bool enable) { d->axisDialShowSlaveNeedle.set(*this, enable); }
void AppSettings::setErrorMeterShow45Axis(bool enable) { d->errorMeterShow45Axis.set(*this, enable); }
void AppSettings::setArrowKeysEnabled(bool enable) { d->arrowKeysEnabled.set(*this, enable); }
// The setters by axis ignore an axis other than Az and El: nothing is stored and no signal is
// sent.
void AppSettings::setArrowKeysVelocity(Zelvorin::Axis axis, double vel) { d->arrowKeysVelocity.set(*this, axis, vel); }
void AppSettings::setHandwheelEnabled(bool enable) { d->handwheelEnabled.set(*this, enable); }
void AppSettings::setHandwheelVelocityModeEnabled(bool enable) { d->handwheelVelocityModeEnabled.set(*this, enable); }
void AppSettings::setHandwheelDpt(Zelvorin::Axis axis, double dpt) { d->handwheelDpt.set(*this, axis, dpt); }
void AppSettings::setHandwheelAccel(Zelvorin::Axis axis, double accel) { d->handwheelAccel.set(*this, axis, accel); }
void AppSettings::setHandwheelDecel(Zelvorin::Axis axis, double decel) { d->handwheelDecel.set(*this, axis, decel); }
void AppSettings::setHandwheelVpt(Zelvorin::Axis axis, double vpt) { d->handwheelVpt.set(*this, axis, vpt); }
void AppSettings::setHandwheelMaxVelocity(Zelvorin::Axis axis, double velocity) { d->handwheelMaxVelocity.set(*this, axis, velocity); }
void AppSettings::setJoystickEnabled(bool enable) { d->joystickEnabled.set(*this, enable); }
void AppSettings::setJoystickName(QString name) { d->joystickName.set(*this, name); }
void AppSettings::setJoystickDeadzone(double deadzone) { d->joystickDeadzone.set(*this, deadzone); }
void AppSettings::setJoystickInverted(Zelvorin::Axis axis, bool invert) { d->joystickInverted.set(*this, axis, invert); }
void AppSettings::setJoystickMaxVelocity(Zelvorin::Axis axis, double velocity) { d->joystickMaxVelocity.set(*this, axis, velocity); }
void AppSettings::setJoystickFilterEnabled(Zelvorin::Axis axis, bool enable) { d->joystickFilterEnabled.set(*this, axis, enable); }
void AppSettings::setJoystickFilterBw(Zelvorin::Axis axis, double bw) { d->joystickFilterBw.set(*this, axis, bw); }
// This and the setters below announce nothing, so whoever shows these values has to read them
// again.
void AppSettings::setLogDir(QString dir) { d->logDir.set(*this, dir); }
void AppSettings::setLogName(QString name) { d->logName.set(*this, name); }
void AppSettings::setLogDescription(QString description) { d->logDescription.set(*this, description); }
void AppSettings::setSnapshotsDir(QString dir) { d->snapshotsDir.set(*this, dir); }
void AppSettings::setDehydratorCommunity(QString community) { d->dehydratorCommunity.set(*this, community); }
// clang-format on

} // namespace Zelvorin
