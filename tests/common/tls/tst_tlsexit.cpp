#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// OpenSSL's exit handler and threads that end after it: a program that keeps the OpenSSL state
// until the process ends exits cleanly; one that does not loses the state of such a thread (and,
// when the thread ends during the handler, frees it twice: a crash on the way out). Seen by the
// address sanitizer of the test build, so the test needs it.
class TestTlsExit : public QObject
{
    Q_OBJECT

private slots:
    void threadEndingAfterTheExitHandlers_data();
    void threadEndingAfterTheExitHandlers();
};

void TestTlsExit::threadEndingAfterTheExitHandlers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("complaint");
    QTest::newRow("kept until exit") << QStringList() << false;
    QTest::newRow("left to the exit handler") << QStringList{QStringLiteral("unkept")} << true;
}

void TestTlsExit::threadEndingAfterTheExitHandlers()
{
#if !defined(__SANITIZE_ADDRESS__)
    QSKIP("needs the address sanitizer of the test build");
#endif
    QFETCH(QStringList, arguments);
    QFETCH(bool, complaint);
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=1"));
    environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("exitcode=23"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(TLS_EXIT_PROBE), arguments);
    QVERIFY(probe.waitForFinished(30000));
    const QString errors = QString::fromLocal8Bit(probe.readAllStandardError());
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QVERIFY2(errors.contains(QStringLiteral("Sanitizer")) == complaint, qPrintable(errors.left(2000)));
    QCOMPARE(probe.exitCode(), complaint ? 23 : 0);
}

NORVEX_APPLESS_TEST_MAIN(TestTlsExit)

#include "tst_tlsexit.moc"
