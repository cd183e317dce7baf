/*
 * Checks that the camera and conscan switches are purely visual: clicking them changes their text
 * or checked state while the controller receives no command. For each test init() builds a fresh
 * ModelBench holding a controller double and the client data, and the test puts a widget on that
 * data. The switch tests then log in, start the system event stream, record the commands seen so
 * far and compare that list again after the clicks.
 */
#include "ui/panels/CameraPanel.h"
#include "services/SystemClientService.h"
#include "ui/widgets/ConscanWidget.h"
#include "ui/widgets/SwitchButton.h"

#include "ModelBench.h"
#include "TestMain.h"

#include <QGroupBox>
#include <QLabel>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string CameraSystemEvents = "/Zelvorin.Norvex.System.GrpcService/GetEvents";

// Every call but the login, the keep-alive and the streams: what the client asked of the controller.
QStringList commands(const ControllerDouble& controller)
{
    QStringList methods;
    for (const RecordedCall& call : controller.calls()) {
        const QString method = QString::fromStdString(call.method);
        // The filter goes by the end of the method path, so
        // "/Zelvorin.Norvex.System.GrpcService/GetEvents" is dropped for its "/GetEvents",
        // whatever service it belongs to. Keep-alive calls are matched anywhere in the path.
        if (!method.endsWith(QLatin1String("/Login")) && !method.endsWith(QLatin1String("/GetEvents"))
            && !method.endsWith(QLatin1String("/GetStatus")) && !method.contains(QLatin1String("KeepAlive")))
            methods << method;
    }
    return methods;
}

} // namespace

class TestCameraPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestCameraPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cameraSwitchSendsNothing();
    void conscanLabels();
    void conscanSwitchesSendNothingAndStartOff();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestCameraPanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestCameraPanel::init()
{
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<SystemClientService>());
}

void TestCameraPanel::cleanup()
{
    // The widgets are locals of the test functions, so they are gone before the bench data they
    // refer to.
    bench.reset();
}

void TestCameraPanel::cameraSwitchSendsNothing()
{
    CameraPanel panel(*bench->data);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(CameraSystemEvents));
    QCOMPARE(panel.findChild<QGroupBox*>()->title(), QStringLiteral("Camera"));
    auto* power = panel.findChild<SwitchButton*>(QStringLiteral("cameraPower"));
    QCOMPARE(power->text(), QStringLiteral("Camera Power Off"));
    QCOMPARE(power->width(), 120);
    // Taken after login and stream start, so that calls made by those two steps stand in both
    // lists.
    const QStringList before = commands(*bench->controller);

    power->click();
    QCOMPARE(power->text(), QStringLiteral("Camera Power On"));
    power->click();
    QCOMPARE(power->text(), QStringLiteral("Camera Power Off"));
    QCOMPARE(commands(*bench->controller), before);
}

void TestCameraPanel::conscanLabels()
{
    // Only index 0 gives "Conscan 1"; 1, 5 and the negative -1 all give "Conscan 2".
    for (const int index : {0, 1, 5, -1}) {
        ConscanWidget widget(*bench->data, index);
        QCOMPARE(widget.findChild<QLabel*>()->text(),
                 index == 0 ? QStringLiteral("Conscan 1") : QStringLiteral("Conscan 2"));
    }
}

// The switches change only their own look; every start of the streams shows them off again.
void TestCameraPanel::conscanSwitchesSendNothingAndStartOff()
{
    ConscanWidget widget(*bench->data, 0);
    auto* power = widget.findChild<SwitchButton*>(QStringLiteral("power"));
    auto* lna = widget.findChild<SwitchButton*>(QStringLiteral("lna"));
    QCOMPARE(power->text(), QStringLiteral("Power"));
    QCOMPARE(lna->property("style").toString(), QStringLiteral("red"));
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(CameraSystemEvents));
    const QStringList before = commands(*bench->controller);

    power->click();
    lna->click();
    QVERIFY(power->isChecked() && lna->isChecked());
    QCOMPARE(commands(*bench->controller), before);

    // Both switches are on here, so finding them off must come from this start. The checks follow
    // without waiting, so the reset has to happen inside the call.
    bench->data->clientChannel.startAsyncStreams();
    QVERIFY(!power->isChecked());
    QVERIFY(!lna->isChecked());
    QCOMPARE(commands(*bench->controller), before);
}

NORVEX_ISOLATED_TEST_MAIN(TestCameraPanel)

#include "tst_camerapanel.moc"
