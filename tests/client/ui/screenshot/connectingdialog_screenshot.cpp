// Renders the connecting dialog telling why the last attempt failed (a controller whose
// certificate the client does not trust) into a PNG, for the docs; beside it, the same dialog
// without any ca.crt (connecting-dialog-no-authority.png) and the login dialog asking again for
// a login the controller no longer takes (login-expired.png).
#include "ui/dialogs/ConnectingDialog.h"
#include "ui/dialogs/LoginDialog.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include "TestCertificates.h"

#include <QApplication>
#include <QDir>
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
    if (!saved)
        return fail(QStringLiteral("could not write %1").arg(output));
    const QDir folder = QFileInfo(output).dir();

    // No authority file at all: no connection, and the dialog says where the file is looked for.
    if (!QFile::remove(QStringLiteral("ca.crt")))
        return fail(QStringLiteral("could not remove ca.crt"));
    {
        ConnectingDialog missing(*bench.data, QStringLiteral("Connecting to %1").arg(target));
        missing.show();
        bench.data->clientChannel.connectToHost(target);
        auto* why = missing.findChild<QLabel*>(QStringLiteral("reasonLabel"));
        if (!why || why->text().isEmpty())
            return fail(QStringLiteral("the dialog gave no reason without ca.crt"));
        QTest::qWait(200);
        const QString path = folder.filePath(QStringLiteral("connecting-dialog-no-authority.png"));
        if (!missing.grab().save(path))
            return fail(QStringLiteral("could not write %1").arg(path));
        bench.data->clientChannel.disconnectFromHost();
    }

    // The login dialog as it comes back when the controller no longer takes the login.
    LoginDialog login(*bench.data);
    login.showNotice(QStringLiteral("Your login is no longer valid. Please log in again."));
    login.show();
    QTest::qWait(200);
    const QString loginPath = folder.filePath(QStringLiteral("login-expired.png"));
    if (!login.grab().save(loginPath))
        return fail(QStringLiteral("could not write %1").arg(loginPath));
    return 0;
}
