// Renders the connecting dialog telling why the last attempt failed (a controller whose
// certificate the client does not trust) into a PNG, for the docs.
#include "ui/dialogs/ConnectingDialog.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include "TestCertificates.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTextStream>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

int fail(const QString& why)
{
    QTextStream(stderr) << why << Qt::endl;
    return 1;
}

QString styleSheet()
{
    QFile file(QStringLiteral(":/themes/standard/standard.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

int main(int argc, char** argv)
{
    // The application data listens for beacons: keep to a network namespace of our own.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: connectingdialog_screenshot OUTPUT.png"));
    if (!isolation.isEmpty())
        return fail(isolation);

    // The bench works in the controller's directory.
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    ModelBench bench;
    if (!bench.startServing())
        return fail(QStringLiteral("the controller double did not start"));
    // The client's ca.crt (in the working directory) holds another authority than the controller's.
    const TestCertificates other = TestCertificates::create();
    QFile authority(QStringLiteral("ca.crt"));
    if (!other.isValid() || !authority.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || authority.write(QByteArray::fromStdString(other.caCertificate)) <= 0)
        return fail(QStringLiteral("could not write another authority as ca.crt"));
    authority.close();

    app.setStyleSheet(styleSheet());
    const QString target = QString::fromStdString(bench.controller->target());
    ConnectingDialog dialog(*bench.data, QStringLiteral("Connecting to %1").arg(target));
    dialog.show();
    bench.data->clientChannel.connectToHost(target);
    auto* reason = dialog.findChild<QLabel*>(QStringLiteral("reasonLabel"));
    if (!reason || !QTest::qWaitFor([reason] { return !reason->text().isEmpty(); }, 10000))
        return fail(QStringLiteral("the dialog gave no reason"));
    QTest::qWait(200);

    const bool saved = dialog.grab().save(output);
    bench.data->clientChannel.disconnectFromHost();
    return saved ? 0 : fail(QStringLiteral("could not write %1").arg(output));
}
