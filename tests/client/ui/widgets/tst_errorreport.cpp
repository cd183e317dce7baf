#include "ui/widgets/ErrorDialog.h"
#include "ui/widgets/ErrorReport.h"

#include "app/AppData.h"

#include "TestMain.h"

#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

using namespace Zelvorin;

class TestErrorReport : public QObject
{
    Q_OBJECT

public:
    explicit TestErrorReport(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init()
    {
        if (!isolationError.isEmpty())
            QSKIP(qPrintable(isolationError));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        data = std::make_unique<AppData>();
    }
    void cleanup() { data.reset(); }

    // Successes add nothing: no dialog is shown and none is left behind.
    void successShowsNothing()
    {
        QWidget parent;
        {
            ErrorReport report(*data, &parent, QStringLiteral("Failed to set things."));
            QCOMPARE(report.add(QStringLiteral("Offset -"), Core::Status(0)).code(), 0);
            QVERIFY(!report.hasErrors());
            QVERIFY(report.finish());
        }
        QCOMPARE(parent.findChildren<ErrorDialog*>().size(), 0);
    }

    // Failures are shown together, once, window-modal, under the heading; the controller's text
    // stays plain text.
    void failuresShownOnceAsText()
    {
        struct Row
        {
            const char* label;
            int code;
            const char* message;
            const char* line;
        };
        const Row rows[] = {
            {"Offset -", 10, "<b>bad</b> value", "Offset - <b>bad</b> value"},
            {"Rate -", 9, "", "Rate - Permission Denied!"},
            {"Gain -", 0, "", nullptr},
            {"Mode -", 3, "", "Mode - Unknown Error (3)"},
        };
        QWidget parent;
        ErrorReport report(*data, &parent, QStringLiteral("Failed to set track settings."));
        for (const Row& row : rows)
            report.add(QString::fromLatin1(row.label), Core::Status(row.code, QString::fromLatin1(row.message)));
        QVERIFY(report.hasErrors());

        QString shownText;
        Qt::WindowModality modality = Qt::NonModal;
        QString title;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = parent.findChild<ErrorDialog*>();
            QVERIFY(dialog);
            modality = dialog->windowModality();
            title = dialog->windowTitle();
            shownText = dialog->findChild<QLabel*>(QStringLiteral("errorsLabel"))->text();
            dialog->accept();
        });
        QVERIFY(!report.finish());
        QCOMPARE(modality, Qt::WindowModal);
        QCOMPARE(title, QStringLiteral("Error Occurred"));
        QStringList expected;
        for (const Row& row : rows) {
            if (row.line)
                expected << QString::fromLatin1(row.line).toHtmlEscaped();
        }
        QCOMPARE(shownText, expected.join(QStringLiteral("<br/>")));
        QTRY_COMPARE(parent.findChildren<ErrorDialog*>().size(), 0);
    }

    void unfinishedReportLeavesNoDialog()
    {
        QWidget parent;
        {
            ErrorReport report(*data, &parent, QStringLiteral("heading"));
            report.addError(QStringLiteral("Failed to get system service."));
            QVERIFY(report.hasErrors());
        }
        QCOMPARE(parent.findChildren<ErrorDialog*>().size(), 0);
    }

private:
    QString isolationError;
    QTemporaryDir settings;
    std::unique_ptr<AppData> data;
};

NORVEX_ISOLATED_TEST_MAIN(TestErrorReport)

#include "tst_errorreport.moc"
