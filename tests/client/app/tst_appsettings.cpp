/*
 * Checks the stored preferences: their defaults, their way through the settings store and back,
 * and when a change is signalled. One table describes each preference with its key, two values, a
 * setter, an optional getter and its signal, and three of the tests run over that same table.
 * Setters and getters are wrapped into a common function type so that plain and per-axis
 * preferences share the test code. The store lives in a temporary directory and is emptied before
 * every row, so rows do not depend on each other.
 */
#include "app/AppSettings.h"

#include "LogCapture.h"

#include <QMetaMethod>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using Zelvorin::AppSettings;
using Zelvorin::Testing::LogCapture;

using Setter = std::function<void(AppSettings&, const QVariant&)>;
using Getter = std::function<QVariant(const AppSettings&)>;
// QTest columns hold only types known to the meta-type system, so both function types are declared
// before they are used in a table.
Q_DECLARE_METATYPE(Setter)
Q_DECLARE_METATYPE(Getter)

namespace {

// Marks the rows whose signal carries a value but no axis.
constexpr int kNoAxis = -1;
// The table in addPreferenceRows has 38 rows; the community is the one key without a row. A new
// preference needs this number raised along with its own row.
constexpr int kKeyCount = 39; // with the dehydrator's SNMP community

Zelvorin::Axis axisOf(int axis)
{
    return static_cast<Zelvorin::Axis>(axis);
}

// Records every signal the preferences object declares, to tell which one fired and how often.
class SettingsSignalLog
{
public:
    // Attaches one spy per signal. The spies listen to the given object, so only what it emits
    // after this point is counted.
    explicit SettingsSignalLog(const AppSettings& settings)
    {
        const QMetaObject* meta = settings.metaObject();
        // Starting at methodOffset leaves out what is inherited, such as QObject's destroyed
        // signal.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // The meta-object lists slots and invokable methods as well, and a spy can only watch
            // a signal.
            if (method.methodType() == QMetaMethod::Signal)
                m_spies.emplace_back(std::make_unique<QSignalSpy>(&settings, method));
        }
    }

    // Summed over all signals, so a total of 1 proves that nothing else fired beside the expected
    // one.
    int total() const
    {
        int count = 0;
        for (const auto& spy : m_spies)
            count += int(spy->count());
        return count;
    }

    // The arguments of the one emission of the named signal, or nothing.
    QList<QVariant> only(const QByteArray& signature) const
    {
        // The signature has to match in Qt's normalized form, without spaces or parameter names,
        // as in "onThemeChanged(QString)". Two emissions count as no match, just like none.
        for (const auto& spy : m_spies)
            if (spy->signal() == signature && spy->count() == 1)
                return spy->first();
        return {};
    }

    void clear()
    {
        for (auto& spy : m_spies)
            spy->clear();
    }

private:
    // QSignalSpy can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

// Compares after converting both sides to the expected value's type, since a store may hand back
// text: "50051" equals the number 50051. Doubles are compared exactly, which works because the
// table's values, such as 3.25, have exact binary forms.
bool sameValue(const QVariant& actual, const QVariant& expected)
{
    switch (expected.typeId()) {
    case QMetaType::Bool:
        return actual.toBool() == expected.toBool();
    case QMetaType::Double:
        return actual.toDouble() == expected.toDouble();
    case QMetaType::Int:
        return actual.toInt() == expected.toInt();
    default:
        return actual.toString() == expected.toString();
    }
}

// Asked for at run time because the folder differs between machines and users; the tests then
// expect the same answer as the default.
QString documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void addRow(const char* key, QVariant def, QVariant changed, Setter set, Getter get, const char* signal,
            int axis = kNoAxis)
{
    // The values have to follow the order of the addColumn calls in addPreferenceRows. The key
    // also serves as the row's name, so a failure names the preference.
    QTest::newRow(key) << QString::fromLatin1(key) << def << changed << set << get << QByteArray(signal) << axis;
}

// Turns a setter into the common form. The variant is converted to the setter's own parameter type
// on the call, so the int 50052 in the table reaches setServerPort as the type it takes.
template <typename T>
Setter plain(void (AppSettings::*set)(T))
{
    return [set](AppSettings& s, const QVariant& v) { (s.*set)(v.value<T>()); };
}

// The axis is fixed when the row is made, so the tests call a per-axis setter just like a plain
// one.
template <typename T>
Setter perAxis(void (AppSettings::*set)(Zelvorin::Axis, T), int axis)
{
    return [set, axis](AppSettings& s, const QVariant& v) { (s.*set)(axisOf(axis), v.value<T>()); };
}

template <typename T>
Getter read(T (AppSettings::*get)() const)
{
    return [get](const AppSettings& s) { return QVariant::fromValue((s.*get)()); };
}

template <typename T>
Getter readAxis(T (AppSettings::*get)(Zelvorin::Axis) const, int axis)
{
    return [get, axis](const AppSettings& s) { return QVariant::fromValue((s.*get)(axisOf(axis))); };
}

// T is deduced from the values, the setter and the getter together, so they have to agree exactly:
// for a double preference 10.0 compiles and 10 does not. Both rows share default, changed value
// and signal; key and axis tell them apart.
template <typename T>
void addAxisRows(const char* keyAz, const char* keyEl, T def, T changed, void (AppSettings::*set)(Zelvorin::Axis, T),
                 T (AppSettings::*get)(Zelvorin::Axis) const, const char* signal)
{
    addRow(keyAz, def, changed, perAxis(set, Zelvorin::Az), readAxis(get, Zelvorin::Az), signal, Zelvorin::Az);
    addRow(keyEl, def, changed, perAxis(set, Zelvorin::El), readAxis(get, Zelvorin::El), signal, Zelvorin::El);
}

// Every stored preference: key, default, a different value, how to set and read it,
// and the change signal (none for the silent folder and log texts).
void addPreferenceRows()
{
    // Called from the data functions of three tests. A test fetches just the columns it needs; the
    // others do no harm.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("def");
    QTest::addColumn<QVariant>("changed");
    QTest::addColumn<Setter>("set");
    QTest::addColumn<Getter>("get");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<int>("axis");

    using S = AppSettings;
    // An empty function tests as false. Rows that use it skip the getter check and are judged by
    // the stored value alone.
    const Getter none;
    addRow("general/fullscreen", false, true, plain(&S::setFullscreen), none, "onFullscreenChanged(bool)");
    addRow("general/theme", QStringLiteral(":/themes/standard/standard.qss"), QStringLiteral(":/themes/x.qss"),
           plain(&S::setTheme), none, "onThemeChanged(QString)");
    addRow("general/enableTouchScrolling", true, false, plain(&S::setEnableTouchScrolling), none,
           "onEnableTouchScrollingChanged(bool)");
    addRow("general/acuName", QStringLiteral("Unnamed"), QStringLiteral("Dish 4"), plain(&S::setClientName), none,
           "onClientNameChanged(QString)");
    addRow("general/serverIp", QStringLiteral("127.0.0.1"), QStringLiteral("10.1.2.3"), plain(&S::setServerIp), none,
           "onServerIpChanged(QString)");
    addRow("general/serverPort", 50051, 50052, plain(&S::setServerPort), none, "onServerPortChanged(ushort)");
    addRow("dial/showslaveneedle", false, true, plain(&S::setAxisDialShowSlaveNeedle), none,
           "onAxisDialShowSlaveNeedleChanged(bool)");
    addRow("errormeter/show45axis", false, true, plain(&S::setErrorMeterShow45Axis), read(&S::errorMeterShow45Axis),
           "onErrorMeterShow45AxisChanged(bool)");
    addRow("arrowkeys/enabled", true, false, plain(&S::setArrowKeysEnabled), read(&S::arrowKeysEnabled),
           "onArrowKeysEnabledChanged(bool)");
    addAxisRows("arrowkeys/vel_az", "arrowkeys/vel_el", 10.0, 2.5, &S::setArrowKeysVelocity, &S::arrowKeysVelocity,
                "onArrowKeysVelocityChanged(Zelvorin::Axis,double)");
    addRow("handwheel/enabled", true, false, plain(&S::setHandwheelEnabled), read(&S::handwheelEnabled),
           "onHandwheelEnabledChanged(bool)");
    addRow("handwheel/velocity_mode_enabled", true, false, plain(&S::setHandwheelVelocityModeEnabled),
           read(&S::handwheelVelocityModeEnabled), "onHandwheelVelocityModeEnabledChanged(bool)");
    addAxisRows("handwheel/dpt_az", "handwheel/dpt_el", 10.0, 0.5, &S::setHandwheelDpt, &S::handwheelDpt,
                "onHandwheelDptChanged(Zelvorin::Axis,double)");
    addAxisRows("handwheel/pos_accel_az", "handwheel/pos_accel_el", 7.5, 3.25, &S::setHandwheelAccel,
                &S::handwheelAccel, "onHandwheelAccelChanged(Zelvorin::Axis,double)");
    addAxisRows("handwheel/pos_decel_az", "handwheel/pos_decel_el", 30.0, 12.0, &S::setHandwheelDecel,
                &S::handwheelDecel, "onHandwheelDecelChanged(Zelvorin::Axis,double)");
    addAxisRows("handwheel/vpt_az", "handwheel/vpt_el", 10.0, 1.5, &S::setHandwheelVpt, &S::handwheelVpt,
                "onHandwheelVptChanged(Zelvorin::Axis,double)");
    addAxisRows("handwheel/max_vel_az", "handwheel/max_vel_el", 10.0, 4.0, &S::setHandwheelMaxVelocity,
                &S::handwheelMaxVelocity, "onHandwheelMaxVelocityChanged(Zelvorin::Axis,double)");
    addRow("joystick/enabled", false, true, plain(&S::setJoystickEnabled), read(&S::joystickEnabled),
           "onJoystickEnabledChanged(bool)");
    addRow("joystick/name", QString(), QStringLiteral("Pad 2"), plain(&S::setJoystickName), read(&S::joystickName),
           "onJoystickNameChanged(QString)");
    addRow("joystick/deadzone", 5.0, 12.5, plain(&S::setJoystickDeadzone), read(&S::joystickDeadzone),
           "onJoystickDeadzoneChanged(double)");
    addAxisRows("joystick/inverted_az", "joystick/inverted_el", false, true, &S::setJoystickInverted,
                &S::joystickInverted, "onJoystickInvertedChanged(Zelvorin::Axis,bool)");
    addAxisRows("joystick/max_vel_az", "joystick/max_vel_el", 10.0, 6.0, &S::setJoystickMaxVelocity,
                &S::joystickMaxVelocity, "onJoystickMaxVelocityChanged(Zelvorin::Axis,double)");
    addAxisRows("joystick/filter_en_az", "joystick/filter_en_el", true, false, &S::setJoystickFilterEnabled,
                &S::joystickFilterEnabled, "onJoystickFilterEnabledChanged(Zelvorin::Axis,bool)");
    addAxisRows("joystick/filter_bw_az", "joystick/filter_bw_el", 5.0, 2.0, &S::setJoystickFilterBw,
                &S::joystickFilterBw, "onJoystickFilterBwChanged(Zelvorin::Axis,double)");
    addRow("log/directory", documents(), QStringLiteral("/data/logs"), plain(&S::setLogDir), read(&S::logDir), "");
    addRow("log/last_name", QString(), QStringLiteral("pass 17"), plain(&S::setLogName), read(&S::logName), "");
    addRow("log/last_description", QString(), QStringLiteral("north pass"), plain(&S::setLogDescription),
           read(&S::logDescription), "");
    addRow("datarecorder/directory", documents(), QStringLiteral("/data/snaps"), plain(&S::setSnapshotsDir),
           read(&S::snapshotsDir), "");
}

// Reads through a new QSettings each time. In one process such objects share their data, so a
// value just saved is visible at once. A missing key gives an invalid variant, which is how the
// tests see that nothing was written.
QVariant storedSetting(const QString& key)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Client"));
    return settings.value(key);
}

} // namespace

class TestAppSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaults_data();
    void defaults();
    void saveAndReload_data();
    void saveAndReload();
    void signalsOnlyOnChange_data();
    void signalsOnlyOnChange();
    void otherAxesIgnored_data();
    void otherAxesIgnored();
    void nanAlwaysChanges();
    void settersDoNotWrite();
    void saveWritesEveryKey();
    void storedValuesConverted_data();
    void storedValuesConverted();

private:
    QTemporaryDir m_store;
};

void TestAppSettings::initTestCase()
{
    QVERIFY(m_store.isValid());
    // A QSettings built without arguments finds its file by these two names, so they have to be
    // set before the first one is made.
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Norvex"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_store.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_store.path());
    // Some platforms ignore setPath for the native format. This stops the run there, before init
    // could clear a real profile.
    QVERIFY(QSettings().fileName().startsWith(m_store.path()));
}

void TestAppSettings::init()
{
    // Runs before every data row, not just every test, so a value saved by one row cannot pass for
    // the default in the next.
    QSettings().clear();
}

void TestAppSettings::defaults_data()
{
    addPreferenceRows();
}

// A fresh profile: every getter shows the default and save writes it under its key.
void TestAppSettings::defaults()
{
    QFETCH(QString, key);
    QFETCH(QVariant, def);
    QFETCH(Getter, get);

    AppSettings settings;
    if (get)
        QVERIFY2(sameValue(get(settings), def), qPrintable(get(settings).toString()));
    // Building the object only reads: until save is called the key must be absent, even though the
    // getter already shows the default.
    QVERIFY(!storedSetting(key).isValid());
    settings.save();
    QVERIFY2(sameValue(storedSetting(key), def), qPrintable(storedSetting(key).toString()));
    // Stricter than sameValue, which would take the text "true" for a flag. The stored value must
    // have the very type of the default.
    QCOMPARE(storedSetting(key).typeId(), def.typeId());
}

void TestAppSettings::saveAndReload_data()
{
    addPreferenceRows();
}

void TestAppSettings::saveAndReload()
{
    QFETCH(QString, key);
    QFETCH(QVariant, changed);
    QFETCH(Setter, set);
    QFETCH(Getter, get);

    {
        // The first object is gone before the second is built, so the value can only travel
        // through the store.
        AppSettings settings;
        set(settings, changed);
        settings.save();
    }
    // Checked in the store as well as through the getter, so a wrong key is found even when saving
    // and loading share the mistake.
    QVERIFY2(sameValue(storedSetting(key), changed), qPrintable(storedSetting(key).toString()));

    AppSettings reloaded;
    if (get)
        QVERIFY2(sameValue(get(reloaded), changed), qPrintable(get(reloaded).toString()));
    // A second save keeps the reloaded value, so the round trip is stable.
    reloaded.save();
    QVERIFY(sameValue(storedSetting(key), changed));
}

void TestAppSettings::signalsOnlyOnChange_data()
{
    addPreferenceRows();
}

void TestAppSettings::signalsOnlyOnChange()
{
    QFETCH(QVariant, def);
    QFETCH(QVariant, changed);
    QFETCH(Setter, set);
    QFETCH(QByteArray, signal);
    QFETCH(int, axis);

    AppSettings settings;
    // Attached after construction, so signals from loading would not be counted.
    SettingsSignalLog log(settings);

    set(settings, def);
    // A new object already holds the default, so setting it again is no change.
    QCOMPARE(log.total(), 0);

    set(settings, changed);
    // For a silent preference even a real change must raise no signal, and there are no arguments
    // left to check.
    if (signal.isEmpty()) {
        QCOMPARE(log.total(), 0);
        return;
    }
    // First that exactly one signal fired, then that it was the right one; only() alone would miss
    // a second, different signal.
    QCOMPARE(log.total(), 1);
    const QList<QVariant> args = log.only(signal);
    QVERIFY2(!args.isEmpty(), signal.constData());
    // Per-axis signals carry the axis first and the value second, plain ones just the value. The
    // value is therefore the last argument in both forms.
    if (axis != kNoAxis) {
        QCOMPARE(args.size(), 2);
        QCOMPARE(args.at(0).value<Zelvorin::Axis>(), axisOf(axis));
    }
    QVERIFY(sameValue(args.last(), changed));

    // With the counts back at zero, setting the value it already holds must stay silent.
    log.clear();
    set(settings, changed);
    QCOMPARE(log.total(), 0);
}

namespace {

// Uses AllAxes as the axis that addresses neither half of a pair. The row reads that axis and both
// real ones, so a write that went to the wrong place would show.
template <typename T>
void addOtherAxisRow(const char* name, void (AppSettings::*set)(Zelvorin::Axis, T),
                     T (AppSettings::*get)(Zelvorin::Axis) const, T changed)
{
    QTest::newRow(name) << perAxis(set, Zelvorin::AllAxes) << readAxis(get, Zelvorin::AllAxes)
                        << readAxis(get, Zelvorin::Az) << readAxis(get, Zelvorin::El) << QVariant(changed);
}

} // namespace

void TestAppSettings::otherAxesIgnored_data()
{
    QTest::addColumn<Setter>("setOther");
    QTest::addColumn<Getter>("getOther");
    QTest::addColumn<Getter>("getAz");
    QTest::addColumn<Getter>("getEl");
    QTest::addColumn<QVariant>("changed");

    using S = AppSettings;
    // Each changed value differs from the default on Az and El, here 3.0 against 10.0. With equal
    // values a write to a real axis would go unnoticed.
    addOtherAxisRow("arrow keys velocity", &S::setArrowKeysVelocity, &S::arrowKeysVelocity, 3.0);
    addOtherAxisRow("hand wheel dpt", &S::setHandwheelDpt, &S::handwheelDpt, 3.0);
    addOtherAxisRow("hand wheel accel", &S::setHandwheelAccel, &S::handwheelAccel, 3.0);
    addOtherAxisRow("hand wheel decel", &S::setHandwheelDecel, &S::handwheelDecel, 3.0);
    addOtherAxisRow("hand wheel vpt", &S::setHandwheelVpt, &S::handwheelVpt, 3.0);
    addOtherAxisRow("hand wheel max velocity", &S::setHandwheelMaxVelocity, &S::handwheelMaxVelocity, 3.0);
    addOtherAxisRow("joystick inverted", &S::setJoystickInverted, &S::joystickInverted, true);
    addOtherAxisRow("joystick max velocity", &S::setJoystickMaxVelocity, &S::joystickMaxVelocity, 3.0);
    // False here, while the inverted row uses true, because this flag is on by default.
    addOtherAxisRow("joystick filter enabled", &S::setJoystickFilterEnabled, &S::joystickFilterEnabled, false);
    addOtherAxisRow("joystick filter bandwidth", &S::setJoystickFilterBw, &S::joystickFilterBw, 3.0);
}

// Only Az and El address a pair: any other axis reads as zero or false and writes nothing.
void TestAppSettings::otherAxesIgnored()
{
    QFETCH(Setter, setOther);
    QFETCH(Getter, getOther);
    QFETCH(Getter, getAz);
    QFETCH(Getter, getEl);
    QFETCH(QVariant, changed);

    AppSettings settings;
    SettingsSignalLog log(settings);
    // Both real axes are read before the write, to be compared with afterwards.
    const QVariant az = getAz(settings);
    const QVariant el = getEl(settings);
    // One check serves numbers and flags, since false converts to 0.0.
    QCOMPARE(getOther(settings).toDouble(), 0.0);

    setOther(settings, changed);
    QCOMPARE(log.total(), 0);
    QCOMPARE(getAz(settings), az);
    QCOMPARE(getEl(settings), el);
    // Read again after the write: the ignored value must not have been kept somewhere for this
    // axis either.
    QCOMPARE(getOther(settings).toDouble(), 0.0);
}

// NaN is unequal even to itself, so setting it twice counts as two changes. This differs from the
// other values, where a repeat is silent.
void TestAppSettings::nanAlwaysChanges()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    AppSettings settings;
    QSignalSpy deadzone(&settings, &AppSettings::onJoystickDeadzoneChanged);
    QSignalSpy accel(&settings, &AppSettings::onHandwheelAccelChanged);

    settings.setJoystickDeadzone(nan);
    settings.setJoystickDeadzone(nan);
    QCOMPARE(deadzone.count(), 2);
    QVERIFY(std::isnan(settings.joystickDeadzone()));

    settings.setHandwheelAccel(Zelvorin::El, nan);
    settings.setHandwheelAccel(Zelvorin::El, nan);
    // The third change returns El to its default of 7.5, which shows that a preference can leave
    // NaN again. Az has stayed at 7.5 throughout.
    settings.setHandwheelAccel(Zelvorin::El, 7.5);
    QCOMPARE(accel.count(), 3);
    QCOMPARE(settings.handwheelAccel(Zelvorin::El), 7.5);
    QCOMPARE(settings.handwheelAccel(Zelvorin::Az), 7.5);
}

void TestAppSettings::settersDoNotWrite()
{
    {
        // The object is destroyed without a save, so this covers the destructor too: neither it
        // nor the setters may write.
        AppSettings settings;
        settings.setHandwheelDpt(Zelvorin::Az, 1.0);
        settings.setLogDir(QStringLiteral("/elsewhere"));
    }
    QVERIFY(!storedSetting(QStringLiteral("handwheel/dpt_az")).isValid());
    AppSettings reloaded;
    QCOMPARE(reloaded.handwheelDpt(Zelvorin::Az), 10.0);
    QCOMPARE(reloaded.logDir(), documents());
}

void TestAppSettings::saveWritesEveryKey()
{
    AppSettings settings;
    settings.save();
    QSettings store;
    store.beginGroup(QStringLiteral("Client"));
    // An exact count finds a forgotten key as well as an extra one, which the checks row by row
    // cannot do.
    QCOMPARE(store.allKeys().size(), kKeyCount);
    // childGroups looks inside the current group, so the group has to be closed first to see the
    // top level.
    store.endGroup();
    QCOMPARE(store.childGroups(), QStringList{QStringLiteral("Client")});
}

// Each row gives what lies in the store, what must be there after loading and saving, and whether
// the replacement is logged.
void TestAppSettings::storedValuesConverted_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("raw");
    QTest::addColumn<QVariant>("loaded");
    QTest::addColumn<bool>("warned");

    // clang-format off
    QTest::newRow("port over 16 bits") << "general/serverPort" << QVariant(70000) << QVariant(50051) << true;
    // Ports from 1 to 65535 are taken, and anything else gives the default 50051. The row above
    // matters because 70000 cut to 16 bits would be 4464, a valid but wrong port.
    QTest::newRow("port zero") << "general/serverPort" << QVariant(0) << QVariant(50051) << true;
    QTest::newRow("port negative") << "general/serverPort" << QVariant(-1) << QVariant(50051) << true;
    QTest::newRow("port highest") << "general/serverPort" << QVariant(65535) << QVariant(65535) << false;
    QTest::newRow("port lowest") << "general/serverPort" << QVariant(1) << QVariant(1) << false;
    QTest::newRow("port as text") << "general/serverPort" << QVariant("8080") << QVariant(8080) << false;
    QTest::newRow("port garbage") << "general/serverPort" << QVariant("none") << QVariant(50051) << true;
    QTest::newRow("address") << "general/serverIp" << QVariant("10.20.30.40") << QVariant("10.20.30.40") << false;
    QTest::newRow("address IPv6") << "general/serverIp" << QVariant("fd00::7") << QVariant("fd00::7") << false;
    // The text has to be an address and nothing more; with a port attached it is replaced as a
    // whole, not trimmed.
    QTest::newRow("address with a port") << "general/serverIp" << QVariant("10.0.0.1:80") << QVariant("127.0.0.1") << true;
    QTest::newRow("address garbage") << "general/serverIp" << QVariant("mast; rm -rf") << QVariant("127.0.0.1") << true;
    QTest::newRow("address empty") << "general/serverIp" << QVariant("") << QVariant("127.0.0.1") << true;
    // Numbers other than the port are not checked: text that is no number converts to 0.0, not to
    // the default 10.0, and no line is logged.
    QTest::newRow("number garbage") << "handwheel/dpt_el" << QVariant("fast") << QVariant(0.0) << false;
    QTest::newRow("number as text") << "joystick/deadzone" << QVariant("7.25") << QVariant(7.25) << false;
    QTest::newRow("flag as text") << "joystick/enabled" << QVariant("true") << QVariant(true) << false;
    // QVariant turns the text "0" into false and "true" into true, so flags kept as text still
    // load.
    QTest::newRow("flag as zero") << "arrowkeys/enabled" << QVariant("0") << QVariant(false) << false;
    // clang-format on
}

// What is stored goes through the plain value conversions, ports and addresses checked on the
// way in; save then writes the value taken. What was replaced is named in the log.
void TestAppSettings::storedValuesConverted()
{
    QFETCH(QString, key);
    QFETCH(QVariant, raw);
    QFETCH(QVariant, loaded);
    QFETCH(bool, warned);

    {
        // The raw value has to be in the store before AppSettings is built, since loading happens
        // in its constructor.
        QSettings store;
        store.beginGroup(QStringLiteral("Client"));
        store.setValue(key, raw);
    }
    LogCapture::clear();
    LogCapture::install();
    // A failed check returns from the function at once; the guard takes the log capture away on
    // that path too.
    const auto uninstall = qScopeGuard([] { LogCapture::uninstall(); });
    AppSettings settings;
    // The result is read from the store after a save, which also covers the port and address rows
    // without needing a getter.
    settings.save();
    QVERIFY2(sameValue(storedSetting(key), loaded), qPrintable(storedSetting(key).toString()));
    // Only lines with this prefix count, so other messages logged meanwhile do not disturb the
    // number.
    const QStringList lines = LogCapture::all().filter(QRegularExpression(QStringLiteral("^Settings: ")));
    QCOMPARE(lines.size(), warned ? 1 : 0);
    // The space after the key makes sure the whole key is named, not just the beginning of a
    // longer one.
    if (warned)
        QVERIFY2(lines.first().startsWith(QStringLiteral("Settings: ") + key + ' '), qPrintable(lines.first()));
}

NORVEX_TEST_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
