#include "ui/widgets/ErrorDialog.h"

#include "app/AppData.h"
#include "TestMain.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>

#include <memory>

using Zelvorin::ErrorDialog;
using Zelvorin::Core::Status;

namespace {

// The aggregate the dialogs of the whole run are made for.
std::unique_ptr<Zelvorin::AppData> sharedData;

Zelvorin::AppData& appData()
{
    return *sharedData;
}

QString shownErrors(ErrorDialog& dialog)
{
    return dialog.findChild<QLabel*>(QStringLiteral("errorsLabel"))->text();
}

// What the operator reads: the label's markup rendered to plain text.
QString readErrors(ErrorDialog& dialog)
{
    QTextDocument document;
    document.setHtml(shownErrors(dialog));
    return document.toPlainText();
}

void deferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestErrorDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestErrorDialog(QString isolationError)
        : m_isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void layout();
    void addStatus_data();
    void addStatus();
    void addError_data();
    void addError();
    void linesJoinedOnePerLine();
    void controllerTextIsNotMarkup_data();
    void controllerTextIsNotMarkup();
    void linesShownAtNextShow();
    void deletesItselfWhenClosed_data();
    void deletesItselfWhenClosed();

private:
    QString m_isolationError;
    QTemporaryDir m_store;
};

void TestErrorDialog::initTestCase()
{
    if (!m_isolationError.isEmpty())
        QSKIP(qPrintable("the application data listens for beacons, so it needs a network namespace of its own, and "
                         + m_isolationError));
    QVERIFY(m_store.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_store.path());
    sharedData = std::make_unique<Zelvorin::AppData>();
}

void TestErrorDialog::cleanupTestCase()
{
    deferredDeletes();
    sharedData.reset();
}

void TestErrorDialog::layout()
{
    ErrorDialog dialog(appData());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Error"));
    QCOMPARE(dialog.size(), QSize(320, 240));
    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("closeButton"));
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QCOMPARE(close->property("style").toString(), QStringLiteral("primary"));
    QVERIFY(close->isDefault());
    QVERIFY(close->autoDefault());
    QVERIFY(!dialog.hasErrors());

    dialog.setMessage(QStringLiteral("Failed to restart KMRB. The following errors occurred: <br>"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("messageLabel"))->text(),
             QStringLiteral("Failed to restart KMRB. The following errors occurred: <br>"));
}

void TestErrorDialog::addStatus_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");

    // clang-format off
    QTest::newRow("success") << "Max Velocity -" << 0 << QString() << QString();
    QTest::newRow("success with message") << "Max Velocity -" << 0 << "Done" << QString();
    QTest::newRow("reply message") << "Channel Name -" << 3 << "Invalid argument"
                                   << "Channel Name - Invalid argument";
    QTest::newRow("permission, transport message") << "Max Velocity -" << 9 << "Permission Denied!"
                                                   << "Max Velocity - Permission Denied!";
    QTest::newRow("permission, no message") << "Max Velocity -" << 9 << QString()
                                            << "Max Velocity - Permission Denied!";
    QTest::newRow("unknown") << "Max Velocity -" << 8 << QString() << "Max Velocity - Unknown Error (8)";
    QTest::newRow("negative code") << "Gain -" << -2 << QString() << "Gain - Unknown Error (-2)";
    QTest::newRow("percent in label, one pass") << "Load %2 -" << 1 << "busy" << "Load %2 - busy";
    QTest::newRow("percent in label, code") << "Load %2 -" << 4 << QString() << "Load %2 - Unknown Error (4)";
    // clang-format on
}

void TestErrorDialog::addStatus()
{
    QFETCH(QString, label);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, line);

    ErrorDialog dialog(appData());
    dialog.addStatus(label, Status(code, message));
    QCOMPARE(dialog.hasErrors(), !line.isEmpty());
    dialog.show();
    QCOMPARE(readErrors(dialog), line);
}

void TestErrorDialog::addError_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("null") << QString();
    QTest::newRow("empty") << QStringLiteral("");
    QTest::newRow("sentence") << QStringLiteral("Failed to get system service.");
}

void TestErrorDialog::addError()
{
    QFETCH(QString, text);

    ErrorDialog dialog(appData());
    dialog.addError(text);
    QCOMPARE(dialog.hasErrors(), !text.isEmpty());
    dialog.show();
    QCOMPARE(readErrors(dialog), text);
}

void TestErrorDialog::linesJoinedOnePerLine()
{
    ErrorDialog dialog(appData());
    dialog.addStatus(QStringLiteral("Max Velocity -"), Status(8));
    dialog.addStatus(QStringLiteral("Ignored -"), Status(0));
    dialog.addError(QStringLiteral("Failed to get system service."));
    dialog.show();
    QCOMPARE(shownErrors(dialog), QStringLiteral("Max Velocity - Unknown Error (8)<br/>Failed to get system service."));
    QCOMPARE(readErrors(dialog), QStringLiteral("Max Velocity - Unknown Error (8)\nFailed to get system service."));
}

void TestErrorDialog::controllerTextIsNotMarkup_data()
{
    QTest::addColumn<QString>("message");

    QTest::newRow("bold") << QStringLiteral("<b>fault</b>");
    QTest::newRow("link") << QStringLiteral("<a href=\"file:///etc/passwd\">details</a>");
    QTest::newRow("image") << QStringLiteral("<img src=\":/images/norvex_splash.png\">");
    QTest::newRow("entity and break") << QStringLiteral("a &amp; b<br/>c");
}

// Messages come from the controller; the operator reads them exactly as sent.
void TestErrorDialog::controllerTextIsNotMarkup()
{
    QFETCH(QString, message);

    ErrorDialog dialog(appData());
    dialog.addStatus(QStringLiteral("Name -"), Status(3, message));
    dialog.addError(message);
    dialog.show();
    QCOMPARE(readErrors(dialog), QStringLiteral("Name - %1\n%1").arg(message));
}

void TestErrorDialog::linesShownAtNextShow()
{
    ErrorDialog dialog(appData());
    dialog.addError(QStringLiteral("first"));
    dialog.show();
    dialog.addError(QStringLiteral("second"));
    QCOMPARE(readErrors(dialog), QStringLiteral("first"));
    dialog.hide();
    dialog.show();
    QCOMPARE(readErrors(dialog), QStringLiteral("first\nsecond"));
}

void TestErrorDialog::deletesItselfWhenClosed_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("result");

    QTest::newRow("close button") << 0 << int(QDialog::Accepted);
    QTest::newRow("escape") << 1 << int(QDialog::Rejected);
    QTest::newRow("enter") << 2 << int(QDialog::Accepted);
}

void TestErrorDialog::deletesItselfWhenClosed()
{
    QFETCH(int, how);
    QFETCH(int, result);

    QWidget parent;
    QPointer<ErrorDialog> dialog = new ErrorDialog(appData(), &parent);
    dialog->addError(QStringLiteral("Failed to get system service."));
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    dialog->show();

    if (how == 0)
        dialog->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
    else
        QTest::keyClick(dialog.data(), how == 1 ? Qt::Key_Escape : Qt::Key_Return);

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), result);
    QVERIFY(dialog);
    deferredDeletes();
    QVERIFY(!dialog);
}

NORVEX_ISOLATED_TEST_MAIN(TestErrorDialog)

#include "tst_errordialog.moc"
