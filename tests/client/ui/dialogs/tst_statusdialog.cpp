/*
 * Checks that the application keeps one status window at a time, releases it when it is closed or
 * the connection ends, and restores its geometry. The first two tests emit statusClicked from a
 * control window and count the StatusDialog objects among the top-level widgets; the geometry test
 * builds the dialogs directly on the session's data. Settings are redirected to a temporary
 * directory and cleared before each test, so a stored geometry does not pass from one test to the
 * next.
 */
#include "ui/dialogs/StatusDialog.h"
#include "ui/views/StatusView.h"
#include "ui/windows/ControlWindow.h"
#include "ui/windows/MainWindow.h"

#include "TestMain.h"
#include "WindowSession.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Hidden dialogs are listed too, so an empty result means the dialog was destroyed and not merely
// hidden.
QList<StatusDialog*> statusDialogs()
{
    QList<StatusDialog*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<StatusDialog*>(widget))
            found << dialog;
    }
    return found;
}

} // namespace

class TestStatusDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestStatusDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init()
    {
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
        // The path affects just the QSettings objects created after this call, so it has to come
        // before a window reads or writes its settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        QSettings().clear();
    }

    // Two control windows asking for the status window share one; closing releases it.
    void oneWindowForAllRequests()
    {
        WindowSession session;
        QVERIFY(session.start());
        auto* central = qobject_cast<ControlWindow*>(session.window->centralWidget());
        QVERIFY(central);
        central->findChild<QPushButton*>(QStringLiteral("newWindow"))->click();
        QPointer<ControlWindow> extra;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // The first control window is the main window's central widget, so a different one at
            // top level is the window the click opened.
            if (auto* window = qobject_cast<ControlWindow*>(widget); window && window != central)
                extra = window;
        }
        QVERIFY(extra);

        emit central->statusClicked();
        emit extra->statusClicked();
        QCOMPARE(statusDialogs().size(), 1);
        QVERIFY(statusDialogs().first()->isVisible());
        QVERIFY(statusDialogs().first()->findChild<StatusView*>());

        statusDialogs().first()->reject();
        // A closed dialog is deleted later from the event loop, so the count needs time to drop to
        // 0.
        QTRY_COMPARE(statusDialogs().size(), 0);
        emit central->statusClicked();
        QCOMPARE(statusDialogs().size(), 1);
        session.stop();
        // No waiting here: the dialog must already be gone when stop() returns.
        QCOMPARE(statusDialogs().size(), 0);
    }

    // A lost channel and a change of server both close and release it.
    void connectionLossClosesIt()
    {
        struct Row
        {
            const char* name;
            bool changeServer;
        };
        const Row rows[] = {{"channel lost", false}, {"change of server", true}};
        for (const Row& row : rows) {
            WindowSession session;
            QVERIFY(session.start());
            QVERIFY(session.connect());
            auto* central = qobject_cast<ControlWindow*>(session.window->centralWidget());
            emit central->statusClicked();
            QCOMPARE(statusDialogs().size(), 1);
            // Both ways of losing the connection start from a logged-in session with the dialog
            // open, and each row gets its own session.
            if (row.changeServer)
                central->onChangeServer();
            else
                session.controller->stop();
            QTRY_VERIFY2(statusDialogs().isEmpty(), row.name);
            session.stop();
        }
    }

    void geometryRoundTrip()
    {
        WindowSession session;
        QVERIFY(session.start());
        QRect placed;
        {
            // The inner scope destroys the first dialog before the second is built, so the
            // geometry must have been stored by then for the second to pick it up.
            StatusDialog dialog(session.window->appData());
            dialog.show();
            dialog.setGeometry(120, 140, 900, 500);
            placed = dialog.geometry();
        }
        StatusDialog again(session.window->appData());
        again.show();
        QCOMPARE(again.geometry(), placed);
        session.stop();
    }

private:
    QString isolationError;
    // Has to outlive the tests, as the directory is removed together with this object.
    QTemporaryDir settings;
};

NORVEX_ISOLATED_TEST_MAIN(TestStatusDialog)

#include "tst_statusdialog.moc"
