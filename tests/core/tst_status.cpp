/*
 * Pins down Status as a pair of code and message that converts to true on failure. construction()
 * checks building and comparing for each row of construction_data(), and the other cases cover the
 * default value, assigning one half at a time, and copying.
 */
#include "Zelvorin/Core/Status.h"

#include <QTest>

using Zelvorin::Core::Status;

class tst_Status : public QObject
{
    Q_OBJECT

private slots:
    void construction_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("failed");
        QTest::newRow("success") << 0 << QString() << false;
        QTest::newRow("unknown error") << 1 << QStringLiteral("boom") << true;
        QTest::newRow("negative code") << -3 << QStringLiteral("neg") << true;
        QTest::newRow("permission denied") << 9 << QStringLiteral("Permission Denied!") << true;
    }

    void construction()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(bool, failed);
        const Status status(code, message);
        QCOMPARE(status.code(), code);
        QCOMPARE(status.message(), message);
        // The conversion answers "did it fail": code 0 gives false, while 1, 9 and also -3 give
        // true.
        QCOMPARE(static_cast<bool>(status), failed);
        QVERIFY(status == code);
        QVERIFY(status != code + 1);
    }

    void defaultIsSuccess()
    {
        const Status status;
        QCOMPARE(status.code(), 0);
        QVERIFY(status.message().isEmpty());
        QVERIFY(!status);
    }

    void assignCodeKeepsMessageAndViceVersa()
    {
        Status status(1, QStringLiteral("first"));
        // An int replaces just the code and a QString just the message, so after this line the
        // pair is 8 and "first".
        status = 8;
        QCOMPARE(status.code(), 8);
        QCOMPARE(status.message(), QStringLiteral("first"));
        status = QStringLiteral("second");
        QCOMPARE(status.code(), 8);
        QCOMPARE(status.message(), QStringLiteral("second"));
    }

    void copiesAreIndependent()
    {
        Status original(2, QStringLiteral("not found"));
        const Status copy = original;
        // Both halves of the original are overwritten, so a copy that shared either one with it
        // would show here.
        original = 0;
        original = QString();
        QCOMPARE(copy.code(), 2);
        QCOMPARE(copy.message(), QStringLiteral("not found"));
    }
};

NORVEX_APPLESS_TEST_MAIN(tst_Status)
#include "tst_status.moc"
