/*
 * Drives the arrow key page with real clicks and checks what reaches the application settings. One
 * bench, built in initTestCase, serves all test functions, so each of them works on settings an
 * earlier one may have changed and sets the values it relies on. The page reads the settings when
 * it is shown and writes them on Apply; hiding and showing it again is how the tests force a fresh
 * read.
 */
#include "ui/settings/ArrowKeyPanel.h"

#include "ui/widgets/SwitchButton.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QApplication>
#include <QTest>

#include <limits>
#include <memory>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

class TestArrowKeyPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestArrowKeyPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shownWithinTheFieldRanges();
    void unchangedApplyIsSilent();
    void applySavesForTheNextStart();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestArrowKeyPanel::initTestCase()
{
    // A skip in initTestCase skips the test functions too, so none of them meets the null bench
    // this early exit leaves.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    bench = std::make_unique<ModelBench>();
}

void TestArrowKeyPanel::cleanupTestCase()
{
    bench.reset();
}

void TestArrowKeyPanel::shownWithinTheFieldRanges()
{
    struct Row
    {
        double stored;
        double shown;
    };
    // Stored 80 is cut to the field's maximum 50, -3 is raised to 0, 12.5 passes unchanged and NaN
    // gives 10. The NaN row follows 12.5, so its 10 cannot be the previous row's value left in the
    // field.
    const Row rows[] = {{80.0, 50.0}, {-3.0, 0.0}, {12.5, 12.5}, {std::numeric_limits<double>::quiet_NaN(), 10.0}};
    AppSettings& prefs = bench->data->settings;
    ArrowKeyPanel panel(*bench->data);
    auto* az = panel.findChild<QDoubleSpinBox*>(QStringLiteral("azVelocity"));
    auto* el = panel.findChild<QDoubleSpinBox*>(QStringLiteral("elVelocity"));
    auto* apply = panel.findChild<QPushButton*>(QStringLiteral("applyButton"));
    QVERIFY(az && el && apply);
    QCOMPARE(az->maximum(), 50.0);
    QCOMPARE(az->decimals(), 2);
    for (const Row& row : rows) {
        prefs.setArrowKeysVelocity(Az, row.stored);
        prefs.setArrowKeysVelocity(El, 1.0);
        panel.hide();
        panel.show();
        QCOMPARE(az->value(), row.shown);
        QTest::mouseClick(apply, Qt::LeftButton);
        // Apply stores what the field shows, so a stored 80 reads back as 50 afterwards.
        QCOMPARE(prefs.arrowKeysVelocity(Az), row.shown);
        QCOMPARE(prefs.arrowKeysVelocity(El), 1.0);
    }
}

void TestArrowKeyPanel::unchangedApplyIsSilent()
{
    AppSettings& prefs = bench->data->settings;
    prefs.setArrowKeysEnabled(true);
    prefs.setArrowKeysVelocity(Az, 7.0);
    ArrowKeyPanel panel(*bench->data);
    panel.show();
    // The spies start after the setters above and the showing, so they count only what Apply
    // itself changes.
    QSignalSpy enabled(&prefs, &AppSettings::onArrowKeysEnabledChanged);
    QSignalSpy velocity(&prefs, &AppSettings::onArrowKeysVelocityChanged);
    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("applyButton")), Qt::LeftButton);
    QCOMPARE(enabled.size(), 0);
    QCOMPARE(velocity.size(), 0);
    // An edit that is not applied is lost at the next showing.
    panel.findChild<QDoubleSpinBox*>(QStringLiteral("azVelocity"))->setValue(9.0);
    panel.hide();
    panel.show();
    QCOMPARE(panel.findChild<QDoubleSpinBox*>(QStringLiteral("azVelocity"))->value(), 7.0);
}

void TestArrowKeyPanel::applySavesForTheNextStart()
{
    ArrowKeyPanel panel(*bench->data);
    panel.show();
    auto* enable = panel.findChild<SwitchButton*>(QStringLiteral("enable"));
    QVERIFY(enable);
    enable->setChecked(false);
    panel.findChild<QDoubleSpinBox*>(QStringLiteral("elVelocity"))->setValue(33.25);
    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("applyButton")), Qt::LeftButton);
    // A second settings object has to get the values from storage; reading the bench's own object
    // would only prove the change in memory.
    AppSettings next;
    QCOMPARE(next.arrowKeysEnabled(), false);
    QCOMPARE(next.arrowKeysVelocity(El), 33.25);
}

NORVEX_TEST_ENTRY(TestArrowKeyPanel)
{
    // The result is handed to the test object, which skips when the text is not empty.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    TestArrowKeyPanel test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_arrowkeypanel.moc"
