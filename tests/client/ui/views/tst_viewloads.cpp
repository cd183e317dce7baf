/*
 * Checks that a StandardView or StatusView can be built, and can be destroyed, while the
 * controller still holds back the answer to a read the view depends on. viewLoadRows describes
 * each case as data: the call, its reply, how to build the view, and how to read one visible trait
 * as text. Both tests hand these rows to shared helpers, together with a bench that init has
 * already connected, logged in and set streaming.
 */
#include "services/DehydratorClientService.h"
#include "services/LocationClientService.h"
#include "services/MotionClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/TrackClientService.h"
#include "ui/views/StandardView.h"
#include "ui/views/StatusView.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "TestMain.h"

#include <QGroupBox>
#include <QTest>

#include <memory>
#include <vector>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string ViewLoadsStatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";

// Uses isVisibleTo because isVisible is false for every child of a view that is not on screen;
// this tells whether the group would show if the view did. The name must be the object name of a
// QGroupBox inside the view.
QString groupShown(QWidget* view, const char* name)
{
    return yesNo(view->findChild<QGroupBox*>(QLatin1String(name))->isVisibleTo(view));
}

// The two texts closing each row are the trait before the answer and after it. The replies are
// made anew on each call, so the two tests share none.
std::vector<HeldRead> viewLoadRows()
{
    // With this answer the tracking box goes from "yes" to "no"; the two status view groups go the
    // other way and appear only once their answer is in.
    auto pointer = std::make_shared<Norvex::System::GetSystemTypeReply>();
    pointer->set_type(Norvex::System::ST_Pointer);
    auto dehydrator = std::make_shared<Norvex::Dehydrator::GetEnableReply>();
    dehydrator->set_enable(true);
    // A repeated field starts empty, so the feature has to be added for the reply to name a
    // location device.
    auto location = std::make_shared<Norvex::Location::GetDeviceFeaturesReply>();
    location->add_features(Norvex::Location::DF_Location);
    return {
        {"standard view system type", "/Zelvorin.Norvex.System.GrpcService/GetSystemType", pointer,
         [](AppData& data) { return new StandardView(data); },
         [](QWidget* w) { return yesNo(static_cast<StandardView*>(w)->trackingBox()->isVisibleTo(w)); }, "yes", "no"},
        {"status view dehydrator", "/Zelvorin.Norvex.Dehydrator.GrpcService/GetEnable", dehydrator,
         [](AppData& data) { return new StatusView(data); },
         [](QWidget* w) { return groupShown(w, "dehydratorGroup"); }, "no", "yes"},
        {"status view location device", "/Zelvorin.Norvex.Location.GrpcService/GetDeviceFeatures", location,
         [](AppData& data) { return new StatusView(data); }, [](QWidget* w) { return groupShown(w, "locationGroup"); },
         "no", "yes"},
    };
}

} // namespace

class TestViewLoads : public QObject
{
    Q_OBJECT

public:
    explicit TestViewLoads(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowDoesNotWait();
    void goneWhileReading();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestViewLoads::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestViewLoads::init()
{
    bench = std::make_unique<ModelBench>();
    // The order counts: services are added before serving starts, and login comes before the
    // streams. A failed step ends init, and QtTest then does not run the test function.
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->addService<SystemClientService>());
    QVERIFY(bench->addService<TrackClientService>());
    QVERIFY(bench->addService<MotionClientService>());
    QVERIFY(bench->addService<DehydratorClientService>());
    QVERIFY(bench->addService<LocationClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(ViewLoadsStatusStream));
}

void TestViewLoads::cleanup()
{
    bench.reset();
}

// Built while the controller is slow to answer, a view is there at once as it was before the
// read; the answer lands later.
void TestViewLoads::windowDoesNotWait()
{
    ownersDoNotWait(*bench, viewLoadRows());
}

// A view that goes while the controller holds its read ends the read with it; nothing lands on
// what is gone (ASan sees any use after free).
void TestViewLoads::goneWhileReading()
{
    ownersGoneWhileReading(*bench, viewLoadRows());
}

NORVEX_ISOLATED_TEST_MAIN(TestViewLoads)
#include "tst_viewloads.moc"
