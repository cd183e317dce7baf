// Replays one fuzz target's committed seed corpus through its entry function, under the
// normal test build's sanitizers. A crash, a sanitizer report or a broken invariant fails it.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A target that keeps what it built from one input to the next lets it go here, while the
// application it was built in still lives; most keep nothing and have none.
extern "C" void fuzzTargetDone() __attribute__((weak));

class tst_CorpusReplay : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase()
    {
        if (fuzzTargetDone)
            fuzzTargetDone();
    }

    void corpusPresent()
    {
        const QDir corpus(QStringLiteral(FUZZ_CORPUS_DIR));
        QVERIFY2(corpus.exists(), FUZZ_CORPUS_DIR);
        QVERIFY(!corpus.entryList(QDir::Files).isEmpty());
    }

    void replay_data()
    {
        QTest::addColumn<QString>("path");
        QDirIterator it(QStringLiteral(FUZZ_CORPUS_DIR), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QTest::newRow(qPrintable(QDir(QStringLiteral(FUZZ_CORPUS_DIR)).relativeFilePath(path))) << path;
        }
    }

    void replay()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
        const QByteArray bytes = file.readAll();
        // An exactly sized heap copy, so that a read past the input's end is reported.
        const std::vector<uint8_t> input(bytes.begin(), bytes.end());
        QCOMPARE(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
    }
};

// A target that shows what it reads in widgets runs in the application of the libraries it links.
#if defined(FUZZ_WIDGETS)
NORVEX_TEST_MAIN(tst_CorpusReplay)
#else
NORVEX_GUILESS_TEST_MAIN(tst_CorpusReplay)
#endif
#include "corpus_replay.moc"
