/*
 * Checks that a choice made on the error meter settings page is stored when Apply is pressed. The
 * single test drives the page's own switch and button, then reads the value through a second
 * settings object. It is skipped when the process could not be isolated.
 */
#include "ui/settings/ErrorMeterSettingsPanel.h"

#include "ui/widgets/SwitchButton.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QApplication>
#include <QTest>

#include <memory>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

class TestErrorMeterSettingsPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestErrorMeterSettingsPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void appliedSettingSurvivesARestart();

private:
    QString isolationError;
};

void TestErrorMeterSettingsPanel::appliedSettingSurvivesARestart()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    ModelBench bench;
    AppSettings& prefs = bench.data->settings;
    for (const bool wanted : {true, false}) {
        // The stored value starts as the opposite, so Apply has a real change to make: for wanted
        // = true the switch must load as off.
        prefs.setErrorMeterShow45Axis(!wanted);
        ErrorMeterSettingsPanel panel(*bench.data);
        panel.show();
        auto* grid = panel.findChild<SwitchButton*>(QStringLiteral("show45Axis"));
        QVERIFY(grid);
        QCOMPARE(grid->isChecked(), !wanted);
        grid->setChecked(wanted);
        // The spy starts after the switch was moved, so the one signal counted below comes from
        // the Apply press.
        QSignalSpy changed(&prefs, &AppSettings::onErrorMeterShow45AxisChanged);
        QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("applyButton")), Qt::LeftButton);
        QCOMPARE(changed.size(), 1);
        AppSettings next;
        QCOMPARE(next.errorMeterShow45Axis(), wanted);
    }
}

NORVEX_TEST_ENTRY(TestErrorMeterSettingsPanel)
{
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    TestErrorMeterSettingsPanel test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errormetersettingspanel.moc"
