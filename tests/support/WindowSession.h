#pragma once

#include "ui/dialogs/LoginDialog.h"
#include "ui/windows/MainWindow.h"

#include "ControllerDouble.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace Zelvorin::Testing {

// The controller double and a main window whose channel trusts it. The channel reads the
// controller's authority from the working directory at each connection, so the session works
// in the controller's directory until it stops.
struct WindowSession
{
    static constexpr int WaitMs = 10000;

    ~WindowSession() { stop(); }

    bool start()
    {
        ControllerDouble::Options options;
        options.directory = directory.path().toStdString();
        options.accounts = {{"operator", "secret", 2}};
        controller = std::make_unique<ControllerDouble>(options);
        if (home.isEmpty())
            home = QDir::currentPath();
        if (!controller->start() || !QDir::setCurrent(directory.path()))
            return false;
        window = std::make_unique<MainWindow>();
        return true;
    }

    // Points the window's channel at the controller and waits until it is up.
    bool connect()
    {
        ClientChannel& channel = window->appData().clientChannel;
        channel.connectToHost(QString::fromStdString(controller->target()));
        return QTest::qWaitFor([&channel] { return channel.isConnected(); }, WaitMs);
    }

    void stop()
    {
        window.reset();
        controller.reset();
        if (!home.isEmpty())
            QDir::setCurrent(home);
        home.clear();
    }

    QString home;
    QTemporaryDir directory;
    std::unique_ptr<ControllerDouble> controller;
    std::unique_ptr<MainWindow> window;
};

// The operator types the credentials into the login dialog and presses its button; returns once
// the answer landed (the button is free again, or the dialog went); false when none landed.
[[nodiscard]] inline bool submitLogin(LoginDialog& dialog, const QString& password)
{
    dialog.findChild<QLineEdit*>(QStringLiteral("username"))->setText(QStringLiteral("operator"));
    dialog.findChild<QLineEdit*>(QStringLiteral("password"))->setText(password);
    const QPointer<QPushButton> button = dialog.findChild<QPushButton*>(QStringLiteral("loginButton"));
    button->click();
    return QTest::qWaitFor([&button] { return !button || button->isEnabled(); }, 20000);
}

} // namespace Zelvorin::Testing
