#pragma once

// What the tests of the models share: a controller double, the client's own AppData with its
// channel logged in through the authentication service, and the model's client service
// registered beside it, so the models load and follow the controller as in the program.

#include "app/AppData.h"
#include "app/BackgroundCommand.h"
#include "services/AuthClientService.h"

#include "ControllerDouble.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <vector>

namespace Zelvorin::Testing {

// Answers the one call of `method` its script holds (CallScript::held), once it is held there.
[[nodiscard]] inline bool releaseHeldCall(ControllerDouble& controller, const std::string& method)
{
    return QTest::qWaitFor([&] { return controller.releaseHeld(method) == 1; }, 10000);
}

class ModelBench
{
public:
    static constexpr std::chrono::milliseconds Timeout{10000};

    // The preferences go to a directory of their own; "ca.crt" is read from the working
    // directory, so the bench changes into the controller's.
    ModelBench()
        : originalDirectory(QDir::currentPath())
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Zelvorin"));
        QCoreApplication::setApplicationName(QStringLiteral("Norvex"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        serveAccounts({{"operator", "secret", 2}});
        QDir::setCurrent(directory.path());
        data = std::make_unique<AppData>();
        auth = new AuthClientService(&data->serviceManager);
        data->serviceManager.registerService(auth);
    }

    ~ModelBench()
    {
        data.reset();
        controller.reset();
        QDir::setCurrent(originalDirectory);
    }

    // Takes ownership, as the main window's registration does.
    template <class Service>
    Service* addService()
    {
        auto* service = new Service(&data->serviceManager);
        return data->serviceManager.registerService(service) ? service : nullptr;
    }

    // A controller in the same directory, not yet started, serving these accounts instead.
    void serveAccounts(std::vector<DoubleAccount> accounts)
    {
        served = accounts;
        ControllerDouble::Options options;
        options.directory = directory.path().toStdString();
        options.accounts = std::move(accounts);
        controller = std::make_unique<ControllerDouble>(options);
    }

    // A second controller with the same accounts, in a directory of its own; not yet started.
    std::unique_ptr<ControllerDouble> anotherController(const QTemporaryDir& where) const
    {
        ControllerDouble::Options options;
        options.directory = where.path().toStdString();
        options.accounts = served;
        return std::make_unique<ControllerDouble>(options);
    }

    // A change of server to `other`: connects, logs in as `user` and starts the streams.
    bool changeTo(ControllerDouble& other, const QString& user = QStringLiteral("operator"))
    {
        data->clientChannel.connectToHost(QString::fromStdString(other.target()));
        if (!QTest::qWaitFor([this] { return data->clientChannel.isConnected(); }, int(Timeout.count())))
            return false;
        if (!auth || auth->login(user, QStringLiteral("secret")) != 0)
            return false;
        data->clientChannel.startAsyncStreams();
        return true;
    }

    // The end of a session, either way a client meets it: a change of server to a second
    // controller (made in `where`, kept in `other`), or the connection dropped.
    bool endSession(bool toAnotherServer, const QTemporaryDir& where, std::unique_ptr<ControllerDouble>& other)
    {
        if (!toAnotherServer) {
            data->clientChannel.disconnectFromHost();
            return true;
        }
        other = anotherController(where);
        return other->start() && changeTo(*other);
    }

    // The controller up and the client's services started, as before the first connection.
    bool startServing() { return controller->start() && data->serviceManager.startServices(); }

    // A test may have stopped the controller on purpose; the next one finds it running again.
    bool resume() { return controller->isRunning() || controller->start(); }

    bool connect()
    {
        if (!resume())
            return false;
        data->clientChannel.connectToHost(QString::fromStdString(controller->target()));
        return QTest::qWaitFor([this] { return data->clientChannel.isConnected(); }, int(Timeout.count()));
    }

    // Every account of the bench has the password "secret".
    bool connectAndLogin(const QString& user = QStringLiteral("operator"))
    {
        return connect() && auth && auth->login(user, QStringLiteral("secret")) == 0;
    }

    // Waits until the channel's state poll has seen the controller go.
    bool loseController()
    {
        controller->stop();
        return QTest::qWaitFor([this] { return !data->clientChannel.isConnected(); }, int(Timeout.count()));
    }

    // Starts the streams as the login dialog does and waits until the controller sees the
    // stream `path` open, so pushed messages reach the client, and what the models load on their
    // start has landed.
    bool startStreams(const std::string& path)
    {
        data->clientChannel.startAsyncStreams();
        const bool open = controller->waitForOpenStreams(path, 1, Timeout);
        return settle() && open;
    }

    // Waits until no load runs, no sequence of the session has a step to go (the landing that
    // gives a press's next step may not be posted yet while the pool is empty) and what the
    // finished ones posted has been applied, also loads that a landing started.
    bool settle()
    {
        const auto idle = [this] {
            return data->tasks.waitForDone(0) && !CommandSequences::of(*data).busy();
        };
        for (int round = 0; round < 100; ++round) {
            if (!QTest::qWaitFor(idle, int(Timeout.count())))
                return false;
            QCoreApplication::processEvents();
            if (idle()) {
                // And what the landing itself posted: layouts, resizes.
                QCoreApplication::processEvents();
                return true;
            }
        }
        return false;
    }

    void stopStreams() { data->clientChannel.disconnectFromHost(); }

    QString originalDirectory;
    QTemporaryDir settings;
    QTemporaryDir directory;
    std::unique_ptr<ControllerDouble> controller;
    std::unique_ptr<AppData> data;
    QPointer<AuthClientService> auth;
    std::vector<DoubleAccount> served;
};

} // namespace Zelvorin::Testing
