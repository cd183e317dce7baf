/*
 * Checks how windows behave while the controller still holds the answer to a read they started
 * when built. windowLoadRows() describes each case as a gRPC method, its reply, a builder, a
 * reader and the text expected before and after the answer. Both tests pass the same rows to a
 * shared check, one for windows that stay and one for windows that go. init() gives each test a
 * fresh bench, logged in and streaming, and cleanup() drops it.
 */
#include "services/LogClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/TrackClientService.h"
#include "ui/windows/ControlWindow.h"
#include "ui/windows/MenuBar.h"
#include "ui/windows/StatusBar.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "TestMain.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <memory>
#include <vector>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string WindowLoadsStatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
const std::string WindowLoadsSystemName = "/Zelvorin.Norvex.System.GrpcService/GetSystemName";

// The system label as the operator reads it, markup taken away.
QString systemShown(QWidget* window)
{
    // findChild() searches descendants only, so a window that is itself the status bar has to be
    // recognised first.
    const auto* bar = qobject_cast<StatusBar*>(window) ? window : window->findChild<StatusBar*>();
    QTextDocument document;
    document.setHtml(bar->findChild<QLabel*>(QStringLiteral("system"))->text());
    return document.toPlainText();
}

// The host is part of the expected label: a target of "abc" gives "System:North (abc)".
std::vector<HeldRead> windowLoadRows(const QString& host)
{
    auto logging = std::make_shared<Norvex::Log::GetEnableReply>();
    // Must be true, as the button starts unchecked and a false reply would change nothing visible.
    logging->set_enable(true);
    auto name = std::make_shared<Norvex::System::GetSystemNameReply>();
    name->set_name("North");
    const QString named = QStringLiteral("System:North (%1)").arg(host);
    return {
        {"menu bar logging", "/Zelvorin.Norvex.Log.GrpcService/GetEnable", logging,
         [](AppData& data) { return new MenuBar(data); },
         [](QWidget* w) { return yesNo(w->findChild<QPushButton*>(QStringLiteral("log"))->isChecked()); }, "no", "yes"},
        {"status bar system name", WindowLoadsSystemName, name, [](AppData& data) { return new StatusBar(data); },
         systemShown, "", named},
        {"control window", WindowLoadsSystemName, name,
         [](AppData& data) {
             auto* window = new ControlWindow(data, 0);
             // Closing then leaves the object alive, so the pointer handed back stays valid until
             // its holder deletes it.
             window->setAttribute(Qt::WA_DeleteOnClose, false);
             window->show();
             return window;
         },
         systemShown, "", named},
    };
}

} // namespace

class TestWindowLoads : public QObject
{
    Q_OBJECT

public:
    explicit TestWindowLoads(QString isolationError)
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
    QString host() const { return QString::fromStdString(bench->controller->target()); }

    QString isolationError;
    // Null outside init() and cleanup(), so host() may be called only from within a test.
    std::unique_ptr<ModelBench> bench;
};

void TestWindowLoads::initTestCase()
{
    // A skip here skips every test in the class, so none runs without isolation.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestWindowLoads::init()
{
    bench = std::make_unique<ModelBench>();
    // Services are added before serving starts, and login comes before the streams.
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->addService<SystemClientService>());
    QVERIFY(bench->addService<LogClientService>());
    QVERIFY(bench->addService<TrackClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(WindowLoadsStatusStream));
}

void TestWindowLoads::cleanup()
{
    bench.reset();
}

// Built while the controller is slow to answer, a window and its bars are there at once as they
// were before the read; the answer lands later.
void TestWindowLoads::windowDoesNotWait()
{
    ownersDoNotWait(*bench, windowLoadRows(host()));
}

// A window that goes while the controller holds its read ends the read with it; nothing lands on
// what is gone (ASan sees any use after free).
void TestWindowLoads::goneWhileReading()
{
    ownersGoneWhileReading(*bench, windowLoadRows(host()));
}

NORVEX_ISOLATED_TEST_MAIN(TestWindowLoads)
#include "tst_windowloads.moc"
