/*
 * Checks a settings page with three fields (name, type, aperture) against a controller double:
 * what a role may edit, what Apply sends, and how failed reads and writes are shown. The tests log
 * in first, put known values on the controller where they need them, and build the page last,
 * because its permissions and loads come from the state at that moment. They then compare the
 * widgets and the list of requests the controller recorded. The bench is replaced for each test
 * and data row.
 */
#include "ui/settings/GeneralHardwarePanel.h"

#include "services/SystemClientService.h"

#include "SettingsBench.h"
#include "TestMain.h"

#include <QComboBox>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// The expected strings in gates_data() follow this order, so a field added or moved here changes
// those rows too.
const QStringList GeneralHardwareFields = {"systemName", "systemType", "aperture"};

// Gives one word per field: its name when enabled, a dash when not. With the name alone open the
// result is "systemName - -", so one comparison covers the three fields and a failure shows which
// one differs.
QString generalEnabledOf(const QWidget* page)
{
    QStringList result;
    for (const QString& name : GeneralHardwareFields)
        result << (child(page, name)->isEnabled() ? name : QStringLiteral("-"));
    return result.join(QLatin1Char(' '));
}

QString systemTypeOf(const QWidget* page)
{
    return child<QComboBox>(page, "systemType")->currentText();
}

} // namespace

class TestGeneralHardwarePanel : public QObject
{
    Q_OBJECT

public:
    explicit TestGeneralHardwarePanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gates_data();
    void gates();
    void loadsAndSendsInOrder();
    void adminSendsTheNameOnly();
    void failedReads_data();
    void failedReads();
    void refusedWrite();

private:
    void preload();

    // Empty when the process was isolated, otherwise the reason it was not.
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestGeneralHardwarePanel::initTestCase()
{
    // A skip in initTestCase() makes Qt Test skip the test functions of the class as well, so none
    // of them runs in a process that was not isolated.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// Qt Test calls this before each data row too, not just once per function.
void TestGeneralHardwarePanel::init()
{
    bench = settingsBench();
    bench->addService<SystemClientService>();
}

void TestGeneralHardwarePanel::cleanup()
{
    bench.reset();
}

// Writes through the client service, so the bench must be logged in; 0 is success. The values
// differ from what an unread field shows ("Site 4" against "Zelvorin KMRB", 2.4 against 0), which
// lets a test tell loaded from unloaded. A failed QCOMPARE returns from this helper alone, not
// from the test that called it.
void TestGeneralHardwarePanel::preload()
{
    const auto system = service<SystemClientService>(*bench->data);
    QCOMPARE(system->setSystemName(QStringLiteral("Site 4")), 0);
    QCOMPARE(system->setSystemType(Norvex::System::ST_Pointer), 0);
    QCOMPARE(system->setAperture(2.4), 0);
    // Without this the three writes above would stand in front of the requests the tests expect
    // from Apply.
    bench->controller->clearCalls();
}

void TestGeneralHardwarePanel::gates_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<bool>("apply");

    // Matches the dash that gates() puts in place of the text when the page has no notice label.
    const QString none = QStringLiteral("-");
    const QString denied = QStringLiteral(
        "<b><font color='#FF0000'>You do not have permission to edit or change general settings.</font></b>");
    const QString limited =
        QStringLiteral("<b><font color='#FF0000'>Permissions Limited - You may only edit the system name.</font></b>");
    QTest::newRow("invalid") << "invalid" << denied << "- - -" << false;
    QTest::newRow("view") << "viewer" << denied << "- - -" << false;
    QTest::newRow("operate") << "operator" << denied << "- - -" << false;
    // The mixed case: a notice is shown, yet Apply stays usable because the name can still be
    // changed.
    QTest::newRow("admin") << "admin" << limited << "systemName - -" << true;
    QTest::newRow("factory") << "factory" << none << "systemName systemType aperture" << true;
    QTest::newRow("role 7") << "odd" << denied << "- - -" << false;
}

void TestGeneralHardwarePanel::gates()
{
    QFETCH(QString, user);
    QFETCH(QString, notice);
    QFETCH(QString, enabled);
    QFETCH(bool, apply);

    QVERIFY(bench->connectAndLogin(user));
    GeneralHardwarePanel page(*bench->data);
    const QLabel* label = child<QLabel>(&page, "notice");
    QCOMPARE(label ? label->text() : QStringLiteral("-"), notice);
    QCOMPARE(generalEnabledOf(&page), enabled);
    QPushButton* button = child<QPushButton>(&page, "applyButton");
    // The page is not shown here, so isVisible() would be false even for a usable button.
    // isHidden() tells whether the button itself was hidden.
    QCOMPARE(!button->isHidden() && button->isEnabled(), apply);
}

// Every field edited: name, type, aperture go in that order.
void TestGeneralHardwarePanel::loadsAndSendsInOrder()
{
    QVERIFY(bench->connectAndLogin("factory"));
    preload();
    GeneralHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    // Compared as a whole list, so a value read twice, left out or read out of turn fails.
    QCOMPARE(requests(*bench, "System", "Get"), QStringList({"GetSystemName", "GetSystemType", "GetAperture"}));
    QCOMPARE(valuesOf(&page, {"systemName", "aperture"}), QStringList({"Site 4", "2.4"}));
    QCOMPARE(systemTypeOf(&page), QStringLiteral("Pointer"));

    // Edited in the reverse of the sending order, so the requests cannot come out right by merely
    // following the edits.
    edit(child(&page, "aperture"), 3.5);
    child<QComboBox>(&page, "systemType")->setCurrentIndex(0);
    edit(child(&page, "systemName"), QStringLiteral("Site 5"));
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    QCOMPARE(requests(*bench, "System", "Set"),
             QStringList({"SetSystemName {name: \"Site 5\"}", "SetSystemType", "SetAperture {aperture: 3.5}"}));

    // A second Apply without edits sends nothing.
    bench->controller->clearCalls();
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    QCOMPARE(requests(*bench, "System", "Set"), QStringList());
}

void TestGeneralHardwarePanel::adminSendsTheNameOnly()
{
    QVERIFY(bench->connectAndLogin("admin"));
    preload();
    GeneralHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    QVERIFY(!child(&page, "aperture")->isEnabled());
    QVERIFY(!child(&page, "systemType")->isEnabled());
    edit(child(&page, "systemName"), QStringLiteral("Site 6"));
    QVERIFY(!applyAndRead(child<QPushButton>(&page, "applyButton")).shown);
    QCOMPARE(requests(*bench, "System", "Set"), QStringList({"SetSystemName {name: \"Site 6\"}"}));
}

// Each row spoils one read: "method" is the call, "field" the widget it fills, "shown" the text
// left there, and "refusal" the text Apply's error must contain.
void TestGeneralHardwarePanel::failedReads_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("refusal");

    // clang-format off
    QTest::newRow("name refused") << "GetSystemName" << "systemName" << "Zelvorin KMRB" << "Name not sent";
    QTest::newRow("aperture refused") << "GetAperture" << "aperture" << "0" << "Aperture not sent";
    // The controller answers 140 and the field shows 100. The real value is not on screen, so
    // Apply has to refuse it like an unread one.
    QTest::newRow("aperture clamped") << "GetAperture" << "aperture" << "100" << "Aperture not sent";
    QTest::newRow("type unknown") << "GetSystemType" << "systemType" << "Auto Tracker" << "System Type not sent";
    // clang-format on
}

// A value that could not be read is shown as not valid and never written back unchanged.
void TestGeneralHardwarePanel::failedReads()
{
    QFETCH(QString, method);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    QFETCH(QString, refusal);

    QVERIFY(bench->connectAndLogin("factory"));
    preload();
    // Scripted before the page is built, so that the page's own loads meet it. Two rows need a
    // successful reply with an unusable value; the other two take a plain refusal.
    if (QTest::currentDataTag() == QLatin1String("aperture clamped")) {
        auto reply = std::make_shared<Norvex::System::GetApertureReply>();
        reply->set_aperture(140);
        scriptRead(*bench, "System", method, 0, grpc::StatusCode::OK, reply);
    } else if (QTest::currentDataTag() == QLatin1String("type unknown")) {
        auto reply = std::make_shared<Norvex::System::GetSystemTypeReply>();
        reply->set_type(Norvex::System::SystemType(5));
        scriptRead(*bench, "System", method, 0, grpc::StatusCode::OK, reply);
    } else {
        scriptRead(*bench, "System", method, 0, grpc::StatusCode::PERMISSION_DENIED);
    }
    GeneralHardwarePanel page(*bench->data);
    // No field holds the focus once the window is active, so none is marked by losing it.
    child<QPushButton>(&page, "applyButton")->setFocus();
    page.show();
    QVERIFY(loadsSettled(&page));
    QWidget* target = child(&page, field);
    // A value outside the field's range is marked as clamped, not as unread.
    const bool clamped = QTest::currentDataTag() == QLatin1String("aperture clamped");
    QCOMPARE(target->property("valid").toString(), clamped ? QStringLiteral("clamped") : QStringLiteral("false"));
    if (auto* combo = qobject_cast<QComboBox*>(target)) {
        QCOMPARE(combo->currentText(), shown);
        // Re-selecting the same item changes nothing the operator chose.
        combo->setCurrentIndex(1);
        combo->setCurrentIndex(0);
    } else {
        QCOMPARE(valuesOf(&page, {field}), QStringList({shown}));
        touch(target);
    }
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    QVERIFY(seen.shown);
    QVERIFY2(seen.errors.contains(refusal), qPrintable(seen.errors));
    // Nothing goes out, not even for the two fields that loaded well, since nobody edited them.
    QCOMPARE(requests(*bench, "System", "Set"), QStringList());
}

void TestGeneralHardwarePanel::refusedWrite()
{
    QVERIFY(bench->connectAndLogin("factory"));
    preload();
    scriptRead(*bench, "System", "SetSystemName", 0, grpc::StatusCode::PERMISSION_DENIED);
    GeneralHardwarePanel page(*bench->data);
    page.show();
    QVERIFY(loadsSettled(&page));
    edit(child(&page, "systemName"), QStringLiteral("Site 7"));
    edit(child(&page, "aperture"), 5);
    const ErrorSeen seen = applyAndRead(child<QPushButton>(&page, "applyButton"));
    QVERIFY(seen.shown);
    QVERIFY(seen.windowModal);
    QCOMPARE(seen.message, QStringLiteral("Failed to set settings. The following errors occurred: <br>"));
    // The error line starts with the field's caption, and the missing line break shows that the
    // aperture added no second line.
    QVERIFY2(seen.errors.startsWith(QStringLiteral("Name - ")), qPrintable(seen.errors));
    QVERIFY2(!seen.errors.contains(QStringLiteral("<br/>")), qPrintable(seen.errors));
    // The refused name does not hold back the aperture behind it, and the unedited type is left
    // out.
    QCOMPARE(requests(*bench, "System", "Set"),
             QStringList({"SetSystemName {name: \"Site 7\"}", "SetAperture {aperture: 5}"}));
}

NORVEX_ISOLATED_TEST_MAIN(TestGeneralHardwarePanel)
#include "tst_generalhardwarepanel.moc"
