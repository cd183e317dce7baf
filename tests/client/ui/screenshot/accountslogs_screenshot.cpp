// Renders the account, password, logging, log file, download, help, add-server and time status
// dialogs against the controller double into PNGs, for the docs.
#include "services/LogClientService.h"
#include "services/SystemClientService.h"
#include "services/TimeClientService.h"
#include "services/TrackClientService.h"
#include "ui/dialogs/DownloadDialog.h"
#include "ui/dialogs/HelpDialog.h"
#include "ui/dialogs/LogFileDialog.h"
#include "ui/dialogs/LogSettingsDialog.h"
#include "ui/dialogs/LogStartDialog.h"
#include "ui/dialogs/ManageUsersDialog.h"
#include "ui/dialogs/ManualServerDialog.h"
#include "ui/dialogs/PasswordDialog.h"
#include "ui/dialogs/TimeStatusDialog.h"
#include "ui/tasks/DownloadFileTask.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string Auth = "/Zelvorin.Norvex.Auth.GrpcService/";
const std::string Log = "/Zelvorin.Norvex.Log.GrpcService/";
const std::string System = "/Zelvorin.Norvex.System.GrpcService/";

// Returns the exit code, so that main can report and leave in one statement.
int fail(const QString& why)
{
    QTextStream(stderr) << why << Qt::endl;
    return 1;
}

QString styleSheet()
{
    // The theme comes from the Qt resources. If it cannot be opened the result is empty, and the
    // dialogs are drawn without a style sheet.
    QFile file(QStringLiteral(":/themes/standard/standard.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Returns false if the reads do not settle or the picture cannot be written. Saving does not
// create the directory, so it has to exist. A dialog that is already open can be passed again, as
// the help dialog is for its second tab.
bool shoot(QWidget& widget, const QString& directory, const char* name)
{
    widget.show();
    // The dialog's reads land first, then it is drawn.
    if (!loadsSettle(widget))
        return false;
    // Runs the event loop a little longer, so that layout and repaints caused by the last replies
    // are done before the grab.
    QTest::qWait(300);
    return widget.grab().save(QDir(directory).filePath(QString::fromLatin1(name)));
}

// Copies the message to the heap under its concrete type and hands it out as the base type that
// scripts and stream items hold. The caller's local can then go out of scope, as those in the
// loops below do.
template <class Message>
std::shared_ptr<const google::protobuf::Message> shared(const Message& message)
{
    return std::make_shared<Message>(message);
}

// Fills the list the user dialog reads. It does not decide who can log in: main gives the bench
// that account separately.
void serveAccounts(ControllerDouble& controller)
{
    struct Row
    {
        const char* user;
        const char* first;
        const char* last;
        int role;
        qint64 login;
    };
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (const Row& row : {Row{"admin", "Ada", "Lindqvist", 3, 1765900000}, Row{"ops1", "Omar", "Berg", 2, 1765800000},
                           Row{"view", "Vera", "Holm", 1, 0}, Row{"factory", "Field", "Service", 4, 1760000000}}) {
        Norvex::Auth::UserAccount account;
        account.set_username(row.user);
        account.set_firstname(row.first);
        account.set_lastname(row.last);
        account.set_role(Norvex::Auth::UserRole(row.role));
        account.set_lastlogin(row.login);
        // The password change is put 30 days before the login, in seconds: 1765900000 becomes
        // 1763308000. An account with login 0 keeps 0 here too, instead of going negative.
        account.set_lastpwchange(row.login ? row.login - 86400 * 30 : 0);
        items.push_back(shared(account));
    }
    controller.setStreamItems(Auth + "GetUserAccounts", items);
}

// Called twice by main: before the login, and again after clearScripts. It has to set every reply
// itself, without counting on what an earlier call left.
void serveLogging(ControllerDouble& controller)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> files;
    const struct
    {
        const char* id;
        const char* name;
        const char* description;
        // File times are in milliseconds, unlike the logins in serveAccounts, which are in
        // seconds.
        qint64 time;
        qint64 size;
    } rows[] = {
        {"1", "Pass 0412", "Morning pass, channel 1 and 2", 1765860000000, 1536000},
        {"2", "Boresight", "Boresight calibration", 1765700000000, 20480},
        {"3", "Night track", "Long track with slave source", 1765950000000, qint64(3) << 29},
    };
    // The sizes are of three different magnitudes, the largest being 3 << 29, or 1610612736. The
    // rows are in order of neither name nor time.
    for (const auto& row : rows) {
        Norvex::Log::GetFilesReply file;
        file.set_id(row.id);
        file.set_name(row.name);
        file.set_description(row.description);
        file.set_datetime(row.time);
        file.set_size(row.size);
        files.push_back(shared(file));
    }
    controller.setStreamItems(Log + "GetFiles", files);

    Norvex::Log::GetSupportedRatesReply rates;
    for (int rate : {1, 5, 10, 20, 50})
        rates.add_rate(rate);
    CallScript ratesScript;
    ratesScript.reply = shared(rates);
    controller.script(Log + "GetSupportedRates", ratesScript);
    Norvex::Log::GetRateReply rate;
    // The current rate has to be one of the supported rates above, so that the dialog can find it
    // among its choices.
    rate.set_rate(10);
    CallScript rateScript;
    rateScript.reply = shared(rate);
    controller.script(Log + "GetRate", rateScript);
    Norvex::Log::GetDataItemsReply items;
    for (int id = 0; id < 37; ++id) {
        auto* item = items.add_items();
        item->set_id(Norvex::Log::DataItem(id));
        // Switches off ids 1, 5, 9 and so on up to 33, which makes 9 of the 37 items off and 28
        // on, so the picture shows both states.
        item->set_enable(id % 4 != 1);
    }
    CallScript itemsScript;
    itemsScript.reply = shared(items);
    controller.script(Log + "GetDataItems", itemsScript);
    Norvex::Track::GetChannelCountReply count;
    count.set_count(4);
    CallScript countScript;
    countScript.reply = shared(count);
    // The channel count belongs to the track service, hence the full path instead of the Log
    // prefix.
    controller.script("/Zelvorin.Norvex.Track.GrpcService/GetChannelCount", countScript);

    Norvex::System::GetVersionReply version;
    version.mutable_kmcsoftware()->set_imajor(3);
    version.mutable_kmcsoftware()->set_iminor(1);
    version.mutable_kmcsoftware()->set_ipatch(4);
    version.mutable_kmcsoftware()->set_commit("a1b2c3d");
    version.set_kmcfpgabuild("2025-11-02 r88");
    version.set_kmccpldbuild("r12");
    CallScript versionScript;
    versionScript.reply = shared(version);
    controller.script(System + "GetVersion", versionScript);
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the application and the bench, so that nothing they open precedes the
    // isolation. The result is empty on success and otherwise holds the reason, which is reported
    // below.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    // Counted after QApplication is built, since it takes Qt's own options, such as -platform, out
    // of argc and argv.
    if (argc != 2)
        return fail(QStringLiteral("usage: accountslogs_screenshot DOCS_DIRECTORY"));
    if (!isolation.isEmpty())
        return fail(isolation);
    const QString docs = QString::fromLocal8Bit(argv[1]);

    ModelBench bench;
    // The one account used for the login below.
    bench.serveAccounts({{"admin", "secret", 3}});
    bench.addService<LogClientService>();
    bench.addService<SystemClientService>();
    bench.addService<TrackClientService>();
    bench.addService<TimeClientService>();
    if (!bench.startServing())
        return fail(QStringLiteral("the controller double did not start"));
    // The replies are in place before the login, so a read made as soon as the client is connected
    // finds them.
    serveAccounts(*bench.controller);
    serveLogging(*bench.controller);
    if (!bench.connectAndLogin(QStringLiteral("admin")))
        return fail(QStringLiteral("could not log in to the controller double"));
    if (!bench.startStreams(Log + "GetEvents"))
        return fail(QStringLiteral("the log stream did not open"));
    app.setStyleSheet(styleSheet());

    // Each picture is taken even if an earlier one failed, because shoot stands on the right of
    // the assignment and is called regardless. One failure is enough to make the exit code 1. The
    // blocks destroy each dialog before the next one is built.
    bool ok = true;
    {
        ManageUsersDialog dialog(*bench.data);
        ok &= shoot(dialog, docs, "manage-users.png");
    }
    {
        ChangePasswordDialog dialog(*bench.data);
        dialog.resize(380, 170);
        ok &= shoot(dialog, docs, "change-password.png");
    }
    {
        LogStartDialog dialog(*bench.data);
        dialog.resize(420, 260);
        ok &= shoot(dialog, docs, "log-start.png");
    }
    {
        LogSettingsDialog dialog(*bench.data);
        ok &= shoot(dialog, docs, "log-settings.png");
    }
    {
        LogFileDialog dialog(*bench.data);
        ok &= shoot(dialog, docs, "log-files.png");
    }
    {
        // A download the controller never answers, so the bar stays where it is.
        auto* task =
            new LogFileDownloadTask(*bench.data, QStringLiteral("1"),
                                    QDir::temp().filePath(QStringLiteral("20251216-054000-000 pass 0412.csv")));
        // Has to run before the next block, which gives DownloadFile an answer.
        auto* dialog = new DownloadDialog(*bench.data, task);
        ok &= shoot(*dialog, docs, "download.png");
        delete dialog;
    }
    {
        // A download the controller ended without a chunk: the reason wraps and the dialog grows.
        bench.controller->setStreamItems(
            Log + "DownloadFile", {},
            grpc::Status(grpc::StatusCode::UNAVAILABLE,
                         "The controller sent nothing for 30 s; the transfer was stopped."));
        auto* task =
            new LogFileDownloadTask(*bench.data, QStringLiteral("2"),
                                    QDir::temp().filePath(QStringLiteral("20251216-061500-000 pass 0413.csv")));
        auto* dialog = new DownloadDialog(*bench.data, task);
        dialog->show();
        // The picture has to show the failure, so it waits up to 10 s for the dialog to report it.
        ok &= QTest::qWaitFor([dialog] { return dialog->hasFailed(); }, 10000);
        ok &= shoot(*dialog, docs, "download-failed.png");
        delete dialog;
    }
    {
        HelpDialog dialog(*bench.data);
        ok &= shoot(dialog, docs, "help.png");
        // The tab widget is found by its object name, which has to match the one set in the
        // dialog, as findChild returns null for an unknown name.
        dialog.findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(1);
        ok &= shoot(dialog, docs, "help-version.png");
    }
    {
        // An empty name and a host name: both messages, wrapped, with the dialog grown for them.
        ManualServerDialog dialog(*bench.data, false);
        dialog.show();
        QTest::qWait(100);
        dialog.findChild<QLineEdit*>(QStringLiteral("ipAddress"))->setText(QStringLiteral("controller.local"));
        // Only the address was filled in. The click runs the dialog's own checks, which put up
        // both messages before the picture is taken.
        dialog.findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        ok &= shoot(dialog, docs, "add-server-messages.png");
    }
    {
        // A controller that reports no time sources yet.
        TimeStatusDialog dialog(*bench.data);
        ok &= shoot(dialog, docs, "time-status-empty.png");
    }
    {
        // Data items the controller would not give: said when the dialog opens.
        // Scripts of one method answer in the order given, so the refusal goes first.
        bench.controller->clearScripts();
        CallScript lost;
        lost.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
        bench.controller->script(Log + "GetDataItems", lost);
        serveLogging(*bench.controller);
        LogSettingsDialog dialog(*bench.data);
        ok &= shoot(dialog, docs, "log-settings-unread.png");
    }
    {
        // A download under way as the connection ends, two parts of five in: it stops, says why and
        // keeps no part. Last, as the client is then disconnected.
        std::vector<std::shared_ptr<const google::protobuf::Message>> parts;
        // Part numbers start at 1. Two parts of a total of five make the 40 percent that the
        // progress bar is waited on for.
        for (int number = 1; number <= 2; ++number) {
            Norvex::Log::DownloadFileReply part;
            part.set_number(number);
            part.set_total(5);
            part.set_data("time,azimuth,elevation\n");
            parts.push_back(shared(part));
        }
        // With no final status the stream stays open after the second part. A status here, as in
        // the failed download above, would end the download before the connection does.
        bench.controller->setStreamItems(Log + "DownloadFile", parts, std::nullopt);
        auto* task =
            new LogFileDownloadTask(*bench.data, QStringLiteral("3"),
                                    QDir::temp().filePath(QStringLiteral("20251216-064500-000 pass 0414.csv")));
        auto* dialog = new DownloadDialog(*bench.data, task);
        dialog->show();
        auto* bar = dialog->findChild<QProgressBar*>(QStringLiteral("progress"));
        ok &= QTest::qWaitFor([bar] { return bar->value() == 40; }, 10000);
        // Only after the bar has reached 40, so that the connection ends in the middle of the
        // transfer and not before the first part.
        bench.data->clientChannel.disconnectFromHost();
        ok &= QTest::qWaitFor([dialog] { return dialog->hasFailed(); }, 10000);
        ok &= shoot(*dialog, docs, "download-stopped.png");
        delete dialog;
    }
    // The same message covers a failed wait, reads that did not settle and a file that could not
    // be written.
    return ok ? 0 : fail(QStringLiteral("could not write the pictures into %1").arg(docs));
}
