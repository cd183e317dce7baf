/*
 * Checks a settings page whose fields are bound to client preferences rather than to the
 * controller. The page pairs each widget with a getter and a setter through bind(); the test then
 * drives it through show, an abandoned edit and Apply. Expected values come from the bench's
 * settings object, which the page shares by reference, so a write by either side is visible to the
 * other.
 */
#include "ui/settings/SettingsPanel.h"
#include "ui/widgets/SwitchButton.h"

#include "SettingsBench.h"
#include "TestMain.h"

#include <QSettings>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Two rows bound to preferences, as the preference pages declare them.
class ArrowKeysPage : public PreferencePanel
{
public:
    // bind() hands back the widget it was given, so the test can reach both fields directly. The
    // lambdas read the settings when called, not when the page is built.
    explicit ArrowKeysPage(AppData& data)
        : PreferencePanel(data)
    {
        // clang-format off
        enabled = bind(builder().addRow(QStringLiteral("Enabled:"), new SwitchButton, "enabled"),
                       [this] { return this->data.settings.arrowKeysEnabled(); },
                       [this](const QVariant& value) { this->data.settings.setArrowKeysEnabled(value.toBool()); });
        velocity = bind(builder().addRow(QStringLiteral("Azimuth:"), doubleBox(0, 10), "velocity"),
                        [this] { return this->data.settings.arrowKeysVelocity(Az); },
                        [this](const QVariant& value) { this->data.settings.setArrowKeysVelocity(Az, value.toDouble()); });
        // clang-format on
        addApply();
    }

    SwitchButton* enabled;
    QDoubleSpinBox* velocity;
};

} // namespace

class TestPreferencePanel : public QObject
{
    Q_OBJECT

public:
    explicit TestPreferencePanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void showReadsApplyWritesAndSaves();

private:
    QString isolationError;
};

void TestPreferencePanel::initTestCase()
{
    // A skip in initTestCase skips the whole class, so no preference is touched when the isolated
    // environment could not be set up.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// Every show puts the preferences into the fields; Apply writes every field, sends nothing to
// the controller and saves.
void TestPreferencePanel::showReadsApplyWritesAndSaves()
{
    auto bench = settingsBench();
    QVERIFY(bench->connectAndLogin("viewer"));
    bench->data->settings.setArrowKeysEnabled(true);
    bench->data->settings.setArrowKeysVelocity(Az, 2.5);
    // Drops the login traffic, so the loop at the end judges just the calls made from here on.
    bench->controller->clearCalls();
    ArrowKeysPage page(*bench->data);
    page.show();
    QVERIFY(page.enabled->isChecked());
    QCOMPARE(page.velocity->value(), 2.5);
    // No gate: a viewer edits the client's own preferences.
    QVERIFY(page.velocity->isEnabled());

    // An edit left without Apply: the second show must replace 4 with the stored 2.5.
    page.velocity->setValue(4);
    page.hide();
    page.show();
    QCOMPARE(page.velocity->value(), 2.5);

    // Typed again because the show above put 2.5 back. The click turns the switch from true to
    // false, so Apply has both fields to write.
    page.velocity->setValue(4);
    page.enabled->click();
    page.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QCOMPARE(bench->data->settings.arrowKeysVelocity(Az), 4.0);
    QVERIFY(!bench->data->settings.arrowKeysEnabled());
    QVERIFY(QSettings().allKeys().join(QLatin1Char(' ')).contains(QStringLiteral("arrowkeys")));
    for (const RecordedCall& call : bench->controller->calls())
        QVERIFY2(call.method.find("/Set") == std::string::npos, call.method.c_str());
}

NORVEX_ISOLATED_TEST_MAIN(TestPreferencePanel)
#include "tst_preferencepanel.moc"
