// The shipped program, as the run command starts it and linked as users get it, against the
// controller double: it shows its window, an operator (a probe plugin loaded into it) connects to
// the saved controller and logs in, then closes the window and confirms, and the program ends
// with 0 having said nothing on its console.
#include "ControllerDouble.h"
#include "TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

using namespace Zelvorin::Testing;

class TestMain : public QObject
{
    Q_OBJECT

public:
    explicit TestMain(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void logsInAndEndsWhenClosed();

private:
    QString isolationError;
};

namespace {

const std::string LoginCall = "/Zelvorin.Norvex.Auth.GrpcService/Login";
const std::string LogoutCall = "/Zelvorin.Norvex.Auth.GrpcService/Logout";
const std::string StatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
constexpr std::chrono::seconds Wait{60};

QString program()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/norvex-client");
}

// What the offscreen platform itself says of the window calls it leaves undone ("This plugin does
// not support raise()").
bool fromThePlatform(const QByteArray& line)
{
    return line.startsWith("This plugin does not support ") && line.endsWith("()");
}

} // namespace

void TestMain::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    QVERIFY2(QFileInfo(program()).isExecutable(), qPrintable(program()));
}

void TestMain::logsInAndEndsWhenClosed()
{
    QTemporaryDir home;
    ControllerDouble::Options options;
    options.directory = home.filePath(QStringLiteral("controller")).toStdString();
    QVERIFY(QDir().mkpath(QString::fromStdString(options.directory)));
    options.accounts = {{"operator", "secret", 2}};
    ControllerDouble controller(options);
    QVERIFY(controller.start());

    // The saved controller, in a settings folder of the program's own.
    {
        QSettings settings(home.filePath(QStringLiteral("config/Zelvorin/Norvex.conf")), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Client"));
        settings.beginGroup(QStringLiteral("servers"));
        settings.beginGroup(QStringLiteral("{5e1f0a7c-3b9d-4c2e-8f61-2a7d9c4b1e05}"));
        settings.setValue(QStringLiteral("name"), QStringLiteral("Controller double"));
        settings.setValue(QStringLiteral("hardwareid"), QString());
        settings.setValue(QStringLiteral("address"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("port"), controller.port());
    }
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("runtime"))));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"),
                       QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("operatorprobe"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("NORVEX_PROBE_USER"), QStringLiteral("operator"));
    environment.insert(QStringLiteral("NORVEX_PROBE_PASSWORD"), QStringLiteral("secret"));
    client.setProcessEnvironment(environment);
    // The program reads the controller's authority from where it is started.
    client.setWorkingDirectory(QString::fromStdString(options.directory));
    client.start(program(), {});
    QVERIFY2(client.waitForStarted(), qPrintable(client.errorString()));

    // Logged in: the status stream the login starts is open on the double. A program that ends
    // before says why on its console.
    const auto waitMs = int(std::chrono::milliseconds(Wait).count());
    const bool ended = QTest::qWaitFor(
        [&] { return controller.openStreams(StatusStream) >= 1 || client.state() == QProcess::NotRunning; }, waitMs);
    QVERIFY2(ended, "the client neither logged in nor ended");
    QVERIFY2(controller.openStreams(StatusStream) == 1, client.readAllStandardError().constData());
    QCOMPARE(int(controller.calls(LoginCall).size()), 1);
    const int logoutsBefore = int(controller.calls(LogoutCall).size());

    client.write("close\n");
    QVERIFY(client.waitForFinished(waitMs));
    const QByteArray said = client.readAllStandardOutput();
    const QList<QByteArray> complaints = client.readAllStandardError().split('\n');
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.exitCode(), 0);
    // The window painted (before or after the server selection showed), then the operator's steps.
    QList<QByteArray> steps = said.split('\n');
    QVERIFY2(steps.removeAll("window") == 1, said.constData());
    QCOMPARE(steps, QList<QByteArray>({"connecting", "login", "closing", "confirming", ""}));
    for (const QByteArray& line : complaints)
        QVERIFY2(line.isEmpty() || fromThePlatform(line), line.constData());
    // The exit logs out before it ends.
    QVERIFY(int(controller.calls(LogoutCall).size()) > logoutsBefore);
    QCOMPARE(controller.openStreams(StatusStream), 0);
}

NORVEX_ISOLATED_TEST_MAIN(TestMain)
#include "tst_main.moc"
