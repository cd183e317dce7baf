// Walks the program against the simulated controller as a new user would and renders what it
// sees into PNGs for the docs: the five views with live content, the scope recorder with a
// snapshot, the log settings and the slave sources. On the way it checks that no settings page
// shows a field it could not read, that logging starts off and its settings open until a log runs,
// that the list models keep what is added and drop what is removed, that an edited designate looks
// where its target lies, that a source added as the client adds it names its provider, that the
// snapshot downloads and that a viewer's command is refused with the controller's message; it
// fails when one does not.
#include "app/AppData.h"
#include "services/AuthClientService.h"
#include "services/DehydratorClientService.h"
#include "services/DesignateClientService.h"
#include "services/FeedClientService.h"
#include "services/LocationClientService.h"
#include "services/LogClientService.h"
#include "services/MotionClientService.h"
#include "services/ReceiverClientService.h"
#include "services/ScopeClientService.h"
#include "services/ScopeRecorderClientService.h"
#include "services/SearchClientService.h"
#include "services/SlaveClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/TimeClientService.h"
#include "services/TrackClientService.h"
#include "ui/dialogs/LogFileDialog.h"
#include "ui/dialogs/LogSettingsDialog.h"
#include "ui/dialogs/ManageUsersDialog.h"
#include "ui/dialogs/ScopeRecorderDialog.h"
#include "ui/dialogs/ServerSelectionDialog.h"
#include "ui/dialogs/SlaveDialog.h"
#include "ui/dialogs/StatusDialog.h"
#include "ui/dialogs/TimeStatusDialog.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/windows/ControlWindow.h"

#include "NetworkNamespace.h"
#include "Simulator.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <functional>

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

template <class... Services>
void registerServices(Common::ServiceManager& manager)
{
    (manager.registerService(new Services(&manager)), ...);
}

// The names of the fields a page marks as not read from the controller.
QStringList unreadFields(QWidget& page)
{
    QStringList names;
    for (QWidget* field : page.findChildren<QWidget*>()) {
        if (field->isVisibleTo(&page) && field->property("valid").toString() == QStringLiteral("false"))
            names << (field->objectName().isEmpty() ? QString::fromLatin1(field->metaObject()->className())
                                                    : field->objectName());
    }
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    // The application data listens for beacons: keep to a network namespace of our own.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3)
        return fail(QStringLiteral("usage: simulator_screenshot OUTPUT-DIRECTORY [SETTINGS-PAGES-DIRECTORY]"));
    if (!isolation.isEmpty())
        return fail(isolation);
    const QDir output(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());

    QTemporaryDir settings;
    QTemporaryDir home;
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvorin"));
    QCoreApplication::setApplicationName(QStringLiteral("Norvex"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());

    Simulator::Options options;
    options.port = 0;
    options.directory = home.path().toStdString();
    Simulator simulator(options);
    if (!simulator.start())
        return fail(QStringLiteral("the simulated controller did not start"));
    QDir::setCurrent(home.path());

    auto data = std::make_unique<AppData>();
    registerServices<AuthClientService, DehydratorClientService, DesignateClientService, FeedClientService,
                     LocationClientService, LogClientService, MotionClientService, ReceiverClientService,
                     ScopeClientService, ScopeRecorderClientService, SearchClientService, SlaveClientService,
                     StatusClientService, SystemClientService, TimeClientService, TrackClientService>(
        data->serviceManager);
    if (!data->serviceManager.startServices())
        return fail(QStringLiteral("the client services did not start"));
    data->clientChannel.connectToHost(QString::fromStdString(simulator.controller().target()));
    if (!QTest::qWaitFor([&] { return data->clientChannel.isConnected(); }, 10000))
        return fail(QStringLiteral("could not connect"));
    const auto auth = service<AuthClientService>(*data);
    if (!auth || auth->login(QStringLiteral("admin"), QStringLiteral("admin")) != 0)
        return fail(QStringLiteral("could not log in as admin"));
    data->clientChannel.startAsyncStreams();
    if (!QTest::qWaitFor([&] { return data->statusModel.status().time() != 0; }, 10000))
        return fail(QStringLiteral("no status arrived"));

    app.setStyleSheet(styleSheet());
    int failures = 0;

    // Its beacons list it under the discovered controllers.
    const bool discovered = QTest::qWaitFor(
        [&] {
            const auto& beacons = data->serverModel.beacons();
            return std::any_of(beacons.begin(), beacons.end(), [](const Beacon& beacon) {
                return beacon.name() == QLatin1String("Simulated controller");
            });
        },
        5000);
    QTextStream(stdout) << "discovered by its beacons: " << (discovered ? "yes" : "NO") << Qt::endl;
    if (!discovered)
        ++failures;
    {
        ServerSelectionDialog dialog(*data);
        dialog.resize(800, 500);
        dialog.show();
        QTest::qWait(800);
        dialog.grab().save(output.filePath(QStringLiteral("simulator-server-selection.png")));
    }

    // The scope samples while its view is shown; the recorder keeps a snapshot.
    const auto scope = service<ScopeClientService>(*data);
    scope->setActiveChannel(1);
    scope->StartSampling();
    const auto recorder = service<ScopeRecorderClientService>(*data);
    recorder->startRecorder();
    recorder->trigger();

    QTest::qWait(8000); // some history on the charts
    const struct
    {
        int view;
        const char* file;
    } views[] = {{0, "simulator-standard-view.png"},
                 {1, "simulator-tracking-view.png"},
                 {2, "simulator-motion-tuning-view.png"},
                 {4, "simulator-scope-view.png"},
                 {5, "simulator-motion-test-view.png"}};
    for (const auto& view : views) {
        ControlWindow window(*data, view.view);
        window.resize(1400, 900);
        window.show();
        QTest::qWait(2500);
        const QString path = output.filePath(QLatin1String(view.file));
        if (!window.grab().save(path))
            return fail(QStringLiteral("could not write %1").arg(path));
    }

    // Each settings page opened and looked at for unread fields; written only when asked for.
    const auto checkPages = [&](int first, int last, const QString& who, const QString& prefix) {
        for (int index = first; index <= last; ++index) {
            SettingsDialog dialog(*data, index);
            dialog.resize(1000, 640);
            dialog.show();
            QTest::qWait(1200);
            const QStringList unread = unreadFields(dialog);
            if (!unread.isEmpty()) {
                QTextStream(stderr) << "settings page " << index << who << " shows unread fields: " << unread.join(", ")
                                    << Qt::endl;
                ++failures;
            }
            // The pages themselves are in the docs already; here they are only for looking at.
            if (argc == 3)
                dialog.grab().save(
                    QDir(QString::fromLocal8Bit(argv[2]))
                        .absoluteFilePath(QStringLiteral("%1-%2.png").arg(prefix).arg(index, 2, 10, QLatin1Char('0'))));
        }
    };
    // Every settings page as the administrator opens it, then the hardware pages as the factory
    // user, who may edit them all.
    checkPages(0, 21, QString(), QStringLiteral("settings"));
    if (auth->login(QStringLiteral("factory"), QStringLiteral("factory")) != 0)
        return fail(QStringLiteral("could not log in as factory"));
    checkPages(12, 21, QStringLiteral(" as factory"), QStringLiteral("factory"));
    auth->login(QStringLiteral("admin"), QStringLiteral("admin"));

    // The dialogs of the menus, for looking at: log settings and files, time sources, status, users.
    if (argc == 3) {
        const QDir pages(QString::fromLocal8Bit(argv[2]));
        const auto look = [&](QDialog&& dialog, const char* file) {
            dialog.resize(900, 600);
            dialog.show();
            QTest::qWait(1500);
            dialog.grab().save(pages.absoluteFilePath(QLatin1String(file)));
        };
        look(LogSettingsDialog(*data), "log-settings.png");
        look(LogFileDialog(*data), "log-files.png");
        look(TimeStatusDialog(*data), "time-status.png");
        look(StatusDialog(*data), "status.png");
        look(ManageUsersDialog(*data), "users.png");
    }

    // Logging is off, so its settings open; a running log greys them and, once stopped, is a file.
    {
        ControlWindow window(*data, 0);
        window.show();
        const auto* settingsAction = window.findChild<QAction*>(QStringLiteral("logSettings"));
        const auto log = service<LogClientService>(*data);
        const int files = data->logListModel.rowCount();
        const auto becomes = [&](bool open) {
            return QTest::qWaitFor([&] { return settingsAction->isEnabled() == open; }, 5000);
        };
        const bool openFirst = settingsAction && becomes(true);
        const bool greyed =
            openFirst && log->startLogging(QStringLiteral("walk"), QStringLiteral("A walk")) == 0 && becomes(false);
        const bool reopened = greyed && log->stopLogging() == 0 && becomes(true)
                              && QTest::qWaitFor([&] { return data->logListModel.rowCount() == files + 1; }, 5000);
        QTextStream(stdout) << "log settings: " << (openFirst ? "open" : "NOT open") << " while no log runs, "
                            << (greyed ? "greyed" : "NOT greyed") << " while one runs, "
                            << (reopened ? "open again and the log listed" : "NOT open again or the log not listed")
                            << Qt::endl;
        if (!reopened)
            ++failures;
    }
    {
        LogSettingsDialog dialog(*data);
        dialog.show();
        QTest::qWait(1500);
        dialog.grab().save(output.filePath(QStringLiteral("simulator-log-settings.png")));
    }

    // The recorder's dialog lists the snapshot; it downloads whole.
    {
        ScopeRecorderDialog dialog(*data);
        dialog.resize(900, 600);
        dialog.show();
        QTest::qWait(1500);
        dialog.grab().save(output.filePath(QStringLiteral("simulator-scope-recorder.png")));
        QList<Norvex::ScopeRecorder::GetSnapshotsReply> snapshots;
        recorder->getSnapshots(snapshots);
        const QString file = home.filePath(QStringLiteral("snapshot.csv"));
        if (snapshots.isEmpty()
            || recorder->downloadSnapshot(QString::fromStdString(snapshots.front().id()), file, {}) != 0
            || QFileInfo(file).size() != snapshots.front().size()) {
            QTextStream(stderr) << "the snapshot did not download" << Qt::endl;
            ++failures;
        } else {
            QTextStream(stdout) << "snapshot downloaded: " << QFileInfo(file).size() << " bytes" << Qt::endl;
        }
    }

    // The list pages' models keep what is added and drop what is removed, as the events arrive.
    const auto listFollows = [&](const char* what, QAbstractItemModel& model, const std::function<bool()>& add,
                                 const std::function<bool()>& remove) {
        const int before = model.rowCount();
        const bool added = add() && QTest::qWaitFor([&] { return model.rowCount() == before + 1; }, 5000);
        const bool removed = remove() && QTest::qWaitFor([&] { return model.rowCount() == before; }, 5000);
        QTextStream(stdout) << what << ": " << before << " rows, added " << (added ? "shown" : "NOT shown")
                            << ", removed " << (removed ? "gone" : "NOT gone") << Qt::endl;
        if (!added || !removed)
            ++failures;
    };
    Norvex::Designate::Designate designate;
    designate.set_name("Walk tower");
    designate.mutable_hcs()->set_az(12);
    designate.mutable_hcs()->set_el(4);
    const auto designates = service<DesignateClientService>(*data);
    listFollows(
        "designates", data->designateModel, [&] { return designates->createDesignate(designate) == 0; },
        [&] { return designates->removeDesignate(designate) == 0; });
    QString receiverId;
    const auto receivers = service<ReceiverClientService>(*data);
    listFollows(
        "receivers", data->receiverModel,
        [&] {
            return receivers->addReceiver(QStringLiteral("Walk Rx"), QStringLiteral("192.168.10.77"), receiverId) == 0;
        },
        [&] { return receivers->removeReceiver(receiverId) == 0; });
    Norvex::Slave::Source source;
    source.set_name("Walk source");
    const auto slaves = service<SlaveClientService>(*data);
    listFollows(
        "slave sources", data->slaveModel, [&] { return slaves->createSource(source) == 0; },
        [&] { return slaves->deleteSource(source) == 0; });

    // Edited as its dialog edits it (the stored look sent back), a designate looks at its new target.
    {
        Norvex::Designate::Designate edited;
        edited.set_name("Walk mast");
        edited.mutable_hcs()->set_az(33.3);
        edited.mutable_hcs()->set_el(2.0);
        const auto lookAzimuth = [&]() -> double {
            for (int row = 0; row < data->designateModel.rowCount(); ++row) {
                if (data->designateModel.index(row, 0).data().toString() == QLatin1String("Walk mast"))
                    return data->designateModel.index(row, 1).data().toDouble();
            }
            return -1;
        };
        bool follows = designates->createDesignate(edited) == 0
                       && QTest::qWaitFor([&] { return qAbs(lookAzimuth() - 33.3) < 1e-9; }, 5000);
        if (follows) {
            *edited.mutable_look() = edited.hcs();
            edited.mutable_hcs()->set_az(44.4);
            follows = designates->updateDesignate(edited) == 0
                      && QTest::qWaitFor([&] { return qAbs(lookAzimuth() - 44.4) < 1e-9; }, 5000);
        }
        QTextStream(stdout) << "edited designate: azimuth column " << lookAzimuth() << (follows ? "" : ", NOT 44.4")
                            << Qt::endl;
        if (!follows)
            ++failures;
        designates->removeDesignate(edited);
    }

    // A source added as its dialog adds it names the provider the controller lists.
    {
        Norvex::Slave::Source radar;
        radar.set_name("Walk radar");
        radar.set_desc("Pointing data from the walk");
        radar.set_providerid(SlaveDialog::ethernetProvider().toStdString());
        radar.mutable_ethernet()->set_srcip("192.168.1.1");
        radar.mutable_ethernet()->set_srcipmask("255.255.255.255");
        radar.mutable_ethernet()->set_dstport(1234);
        radar.mutable_ethernet()->set_timeout(1000);
        const auto providerOf = [&] {
            for (int row = 0; row < data->slaveModel.rowCount(); ++row) {
                if (data->slaveModel.index(row, 0).data().toString() == QLatin1String("Walk radar"))
                    return data->slaveModel.index(row, 1).data().toString();
            }
            return QString();
        };
        const bool named = slaves->createSource(radar) == 0
                           && QTest::qWaitFor([&] { return providerOf() == QLatin1String("Standard Ethernet"); }, 5000);
        QTextStream(stdout) << "added slave source: provider \"" << providerOf() << "\"" << Qt::endl;
        if (!named)
            ++failures;
        SettingsDialog dialog(*data, 9);
        dialog.resize(1000, 640);
        dialog.show();
        QTest::qWait(1200);
        dialog.grab().save(output.filePath(QStringLiteral("simulator-slave-panel.png")));
        slaves->deleteSource(radar);
    }
    listFollows(
        "users", data->usersModel,
        [&] {
            return auth->createUser(QStringLiteral("walker"), QStringLiteral("Wal"), QStringLiteral("Ker"),
                                    Norvex::Auth::USER_ROLE_OPERATE)
                   == 0;
        },
        [&] { return auth->deleteUser(QStringLiteral("walker")) == 0; });

    // A viewer commands Standby: the controller refuses it and says why.
    if (auth->login(QStringLiteral("view"), QStringLiteral("view")) != 0)
        return fail(QStringLiteral("could not log in as view"));
    const Core::Status refused = service<MotionClientService>(*data)->setOpMode(AllAxes, AOM_Standby);
    QTextStream(stdout) << "viewer's Standby: code " << refused.code() << ", \"" << refused.message() << "\""
                        << Qt::endl;
    if (refused.code() != ErrorPermissionDenied || refused.message() != QLatin1String(Simulator::RoleRefusal))
        ++failures;

    scope->StopSampling();
    data.reset();
    return failures == 0 ? 0 : 1;
}
