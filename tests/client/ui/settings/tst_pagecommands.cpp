/*
 * Presses four command buttons of the settings pages while the controller is stalled and checks
 * that the window stays usable. Each row of a table brings a function that opens its page ready
 * for the press, and names the button, its slot and the call that should go out. One loop takes
 * the rows through a new bench, the login, the opening and the shared stall check, which hands
 * back an empty text when nothing is wrong. As the rows share a single test function, the loop
 * calls init and cleanup itself.
 */
#include "services/TimeClientService.h"
#include "ui/settings/DateTimeHardwarePanel.h"
#include "ui/settings/StowHardwarePanel.h"

#include "SettingsBench.h"
#include "StalledPress.h"
#include "TestMain.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QListView>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

// The pages' own command buttons (beside their Apply) at a controller that stopped answering.
class TestPageCommands : public QObject
{
    Q_OBJECT

public:
    explicit TestPageCommands(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase()
    {
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
    }
    void init()
    {
        bench = settingsBench();
        bench->addService<TimeClientService>();
    }
    void cleanup()
    {
        // The bench can be gone already: the loop cleans up after its last row, and QtTest then
        // calls this once more.
        if (bench)
            bench->controller->setStalled(false);
        bench.reset();
    }
    void pressAtAStall();

private:
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

// Each button's press returns at once and the window runs on while its call is out; a press
// meanwhile sends nothing; the failure comes in one report.
void TestPageCommands::pressAtAStall()
{
    struct PressCase
    {
        const char* tag;
        const char* user;
        // Opens the page, ready for the press.
        std::function<QWidget*(ModelBench&)> open;
        const char* button;
        // Looked up by name at run time, so a renamed slot shows as a failed check and not as a
        // build error.
        const char* slot;
        std::string method;
    };
    const std::vector<PressCase> cases = {
        {"stow position", "factory",
         [](ModelBench& bench) -> QWidget* {
             auto* page = new StowHardwarePanel(*bench.data);
             Norvex::Status::Status status;
             status.set_time(1000);
             status.add_axis()->set_positionencoder(12.5);
             status.add_axis()->set_positionencoder(45.5);
             // The status goes straight into the model, so the page has a position for both axes
             // without a stream from the controller.
             bench.data->statusModel.onStatus(status);
             return page;
         },
         "setStowButton", "onApply", "/Zelvorin.Norvex.Motion.GrpcService/SetStowPosition"},
        {"date and time", "admin",
         [](ModelBench& bench) -> QWidget* {
             auto* page = new DateTimeHardwarePanel(*bench.data);
             page->show();
             // A function that returns a value cannot use QVERIFY. The page is handed back as it
             // is, and the loop's own wait reports the failure with the row's tag.
             if (!loadsSettled(page))
                 return page;
             auto* date = child<QDateEdit>(page, "date");
             date->setDate(date->date().addDays(1));
             return page;
         },
         "setDateTimeButton", "onSetDateAndTime", "/Zelvorin.Norvex.Time.GrpcService/SetDateAndTime"},
        {"delete NTP server", "admin",
         [](ModelBench& bench) -> QWidget* {
             auto reply = std::make_shared<Norvex::Time::GetNtpServersReply>();
             reply->add_server("a.pool");
             CallScript script;
             script.reply = reply;
             // Queued before the page is made, so that its list has a first row to select.
             bench.controller->script("/Zelvorin.Norvex.Time.GrpcService/GetNtpServers", script);
             auto* page = new DateTimeHardwarePanel(*bench.data);
             page->show();
             if (!loadsSettled(page))
                 return page;
             auto* view = child<QListView>(page, "ntpServers");
             const QModelIndex index = view->model()->index(0, 0);
             view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
             // Selecting from code does not emit clicked, so the signal is sent by hand, as a
             // mouse press would cause it.
             emit view->clicked(index);
             return page;
         },
         "deleteNtpButton", "onDeleteNtpServer", "/Zelvorin.Norvex.Time.GrpcService/DeleteNtpServer"},
        {"add NTP server", "admin",
         [](ModelBench& bench) -> QWidget* {
             auto* page = new DateTimeHardwarePanel(*bench.data);
             page->show();
             if (!loadsSettled(page))
                 return page;
             // The click opens a dialog and returns with it still open; its field and its button
             // are then found below the page.
             child<QPushButton>(page, "addNtpButton")->click();
             if (auto* server = child<QLineEdit>(page, "server"))
                 server->setText(QStringLiteral("b.pool"));
             return page;
         },
         "addButton", "onAdd", "/Zelvorin.Norvex.Time.GrpcService/AddNtpServer"},
    };
    for (const PressCase& row : cases) {
        // Takes away the bench that QtTest's init made, or that a former row left, so that each
        // row has its own login and scripts.
        cleanup();
        init();
        QVERIFY2(bench->connectAndLogin(QString::fromLatin1(row.user)), row.tag);
        const std::unique_ptr<QWidget> page(row.open(*bench));
        page->show();
        QVERIFY2(loadsSettled(page.get()), row.tag);
        auto* button = child<QPushButton>(page.get(), row.button);
        // A click on a disabled button does nothing, and the stall check would then be about no
        // call at all.
        QVERIFY2(button && button->isEnabled(), row.tag);
        // The slot is the one of the window the button is in: the page, or the dialog it opened.
        QWidget* target = button->window();
        const char* slot = row.slot;
        // The qualified name is needed: inside this method the plain one means the method itself.
        // The function passed in calls the slot directly, which gets through even while the button
        // is disabled.
        const QString fault = Testing::pressAtAStall(
            *bench, button, [target, slot] { QVERIFY(QMetaObject::invokeMethod(target, slot)); }, row.method);
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(row.tag, fault)));
        cleanup();
    }
}

NORVEX_ISOLATED_TEST_MAIN(TestPageCommands)
#include "tst_pagecommands.moc"
