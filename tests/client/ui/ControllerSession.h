#pragma once

#include "app/AppData.h"
#include "services/AuthClientService.h"

#include "ControllerDouble.h"

#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace Zelvorin::Testing {

// The controller double, and the client's application data with its authentication service,
// as the dialogs of the connection flow see them. The channel reads ca.crt from the working
// directory, so the session works in the double's directory.
struct ControllerSession
{
    static constexpr int WaitMs = 10000;

    bool start()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsStore.path());
        originalDirectory = QDir::currentPath();
        ControllerDouble::Options options;
        options.directory = directory.path().toStdString();
        options.accounts = {{"operator", "secret", 2}};
        controller = std::make_unique<ControllerDouble>(options);
        if (!controller->start() || !QDir::setCurrent(directory.path()))
            return false;
        data = std::make_unique<AppData>();
        auth = new AuthClientService(&data->serviceManager);
        return data->serviceManager.registerService(auth) && data->serviceManager.startServices();
    }

    void stop()
    {
        data.reset();
        controller.reset();
        QDir::setCurrent(originalDirectory);
    }

    // A test may have lost the controller on purpose; the next one finds it running again.
    bool resume() { return controller->isRunning() || controller->start(); }

    bool connect()
    {
        data->clientChannel.connectToHost(QString::fromStdString(controller->target()));
        return QTest::qWaitFor([this] { return data->clientChannel.isConnected(); }, WaitMs);
    }

    // Waits until the channel's state poll has seen the controller go.
    bool loseController()
    {
        controller->stop();
        return QTest::qWaitFor([this] { return !data->clientChannel.isConnected(); }, WaitMs);
    }

    QString originalDirectory;
    QTemporaryDir directory;
    QTemporaryDir settingsStore;
    std::unique_ptr<ControllerDouble> controller;
    std::unique_ptr<AppData> data;
    QPointer<AuthClientService> auth;
};

} // namespace Zelvorin::Testing
