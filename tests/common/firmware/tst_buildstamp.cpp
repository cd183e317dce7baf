/*
 * Runs a CMake script as a separate process against temporary directories and parses the C++
 * source it writes for the commit, date and time strings. The git path, source directory and epoch
 * are passed in, so each case decides what the script can find. With an epoch given the stamp
 * shows that time, without one it shows the commit's date, and with neither a commit nor an epoch
 * it shows the current time. Cases that need git create throwaway repositories and are skipped
 * where git is not installed.
 */
#include "BuildStampPaths.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Runs the build-stamp generator the way the build does and reads back what it wrote.
class tst_BuildStamp : public QObject
{
    Q_OBJECT

private:
    // Holds the three strings as text. All stay empty if the script fails or its output cannot be
    // opened, so the comparisons in the cases fail instead of the helper.
    struct Stamp
    {
        QString commit;
        QString date;
        QString time;
    };

    // Returns true only if git started, ended in time and exited with 0. The output, if wanted, is
    // trimmed because git ends its lines with a newline.
    static bool runGit(const QString& git, const QString& dir, const QStringList& arguments, QString* output = nullptr)
    {
        QProcess process;
        process.setWorkingDirectory(dir);
        // The identity is given on the command line because git refuses to commit without one, and
        // a build machine may have none configured.
        process.start(git, QStringList{"-c", "user.name=Test", "-c", "user.email=test@localhost"} + arguments);
        if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return false;
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        return true;
    }

    static Stamp generate(const QString& sourceDir, const QString& git, const QString& epoch)
    {
        // The directory is deleted when this function returns, which is late enough: the file has
        // been parsed into the returned strings by then.
        QTemporaryDir out;
        return generateInto(out.filePath("BuildStamp.cpp"), sourceDir, git, epoch);
    }

    // Takes the output path from the caller, so that one case can generate twice into the same
    // file.
    static Stamp generateInto(const QString& file, const QString& sourceDir, const QString& git, const QString& epoch)
    {
        QProcess cmake;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A value inherited from the surrounding build would override what the case wants to test,
        // so it is removed even if none is put in its place.
        environment.remove("SOURCE_DATE_EPOCH");
        if (!epoch.isEmpty())
            environment.insert("SOURCE_DATE_EPOCH", epoch);
        cmake.setProcessEnvironment(environment);
        // The -D definitions have to stand before -P, or the script would not see them.
        cmake.start(kCmakeCommand,
                    {"-DOUTPUT=" + file, "-DSOURCE_DIR=" + sourceDir, "-DGIT=" + git, "-P", kBuildStampScript});
        if (!cmake.waitForFinished() || cmake.exitCode() != 0)
            return {};
        QFile generated(file);
        if (!generated.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(generated.readAll());
        auto field = [&text](const QString& name) {
            // Matches text such as commit[] = "0000000"; and takes what is between the quotes. A
            // name that is not found gives an empty string.
            const QRegularExpression pattern(name + QStringLiteral("\\[\\] = \"([^\"]*)\";"));
            return pattern.match(text).captured(1);
        };
        return {field("commit"), field("date"), field("time")};
    }

private slots:
    void placeholderWithoutCommit_data()
    {
        QTest::addColumn<QString>("git");
        QTest::addColumn<bool>("needsGit");
        const QString git = QStandardPaths::findExecutable("git");
        // Here git works but is pointed at an empty directory, so the failure comes from git
        // itself and not from a missing program.
        QTest::newRow("not a checkout") << git << true;
        QTest::newRow("no git given") << QString() << false;
        QTest::newRow("git not present") << QStringLiteral("/nonexistent/git") << false;
    }

    void placeholderWithoutCommit()
    {
        QFETCH(QString, git);
        QFETCH(bool, needsGit);
        // Skips just this row; the two rows without a usable git still run.
        if (needsGit && git.isEmpty())
            QSKIP("git is not installed");
        QTemporaryDir source;
        QCOMPARE(generate(source.path(), git, "1753878557").commit, QStringLiteral("0000000"));
    }

    void commitOfCheckout()
    {
        const QString git = QStandardPaths::findExecutable("git");
        if (git.isEmpty())
            QSKIP("git is not installed");
        QTemporaryDir source;
        QString head;
        QVERIFY(runGit(git, source.path(), {"init", "-q"}));
        QVERIFY(runGit(git, source.path(), {"commit", "-q", "--allow-empty", "-m", "first"}));
        QVERIFY(runGit(git, source.path(), {"rev-parse", "HEAD"}, &head));
        // The expected value is cut from the full hash, so the stamp has to carry exactly seven
        // digits.
        QCOMPARE(generate(source.path(), git, "1753878557").commit, head.left(7));
    }

    // The stamp is the commit's date, so a second build of the same checkout leaves the file
    // as it was and nothing is compiled or linked again.
    void commitDateAndUnchangedFile()
    {
        const QString git = QStandardPaths::findExecutable("git");
        if (git.isEmpty())
            QSKIP("git is not installed");
        QTemporaryDir source;
        QVERIFY(runGit(git, source.path(), {"init", "-q"}));
        // Started directly and not through runGit, because this commit needs an environment of its
        // own.
        QProcess commit;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Only the committer date is fixed. The author date stays at the present, so the stamp can
        // match only if it is taken from the committer date.
        environment.insert("GIT_COMMITTER_DATE", "1753878557 +0000");
        commit.setProcessEnvironment(environment);
        commit.setWorkingDirectory(source.path());
        commit.start(git, {"-c", "user.name=Test", "-c", "user.email=test@localhost", "commit", "-q", "--allow-empty",
                           "-m", "first"});
        QVERIFY(commit.waitForFinished() && commit.exitCode() == 0);

        QTemporaryDir out;
        const QString file = out.filePath("BuildStamp.cpp");
        // An empty epoch leaves SOURCE_DATE_EPOCH unset, so the commit is the source of the date.
        const Stamp first = generateInto(file, source.path(), git, QString());
        QCOMPARE(first.date, QStringLiteral("07-30-2025"));
        QCOMPARE(first.time, QStringLiteral("12:29:17Z"));
        // A time well in the past makes a rewrite visible. Two runs in quick succession could
        // otherwise leave equal times on a file system with coarse timestamps.
        const QDateTime written = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        {
            // Qt sets file times only on an open file, and the inner scope closes it again before
            // the script runs a second time.
            QFile stamped(file);
            QVERIFY(stamped.open(QIODevice::ReadWrite));
            QVERIFY(stamped.setFileTime(written, QFileDevice::FileModificationTime));
        }
        const Stamp second = generateInto(file, source.path(), git, QString());
        QCOMPARE(second.time, first.time);
        // Equal contents alone would not prove this: rewriting the same text would still move the
        // modification time and trigger a rebuild.
        QCOMPARE(QFileInfo(file).lastModified().toUTC(), written);
    }

    void fixedEpoch_data()
    {
        QTest::addColumn<QString>("epoch");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        // clang-format off
        QTest::newRow("afternoon") << "1753878557" << "07-30-2025" << "12:29:17Z";
        // Midnight on the first of January checks that leading zeros are kept in each field.
        QTest::newRow("midnight") << "946684800" << "01-01-2000" << "00:00:00Z";
        // One second before the new year, so a shift to a local time zone east of UTC would change
        // day and year.
        QTest::newRow("end of year") << "1767225599" << "12-31-2025" << "23:59:59Z";
        // clang-format on
    }

    void fixedEpoch()
    {
        QFETCH(QString, epoch);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QTemporaryDir source;
        // No git is passed, so the epoch is the only fixed source of time.
        const Stamp stamp = generate(source.path(), QString(), epoch);
        QCOMPARE(stamp.date, date);
        QCOMPARE(stamp.time, time);
    }

    void currentTimeInUniversalTime()
    {
        QTemporaryDir source;
        // The stamp has whole seconds and may lie up to 999 ms before the true time. Stepping back
        // by that much, and to the start of that second further down, keeps a correct stamp from
        // looking too early.
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-999);
        const Stamp stamp = generate(source.path(), QString(), QString());
        const QDateTime after = QDateTime::currentDateTimeUtc();
        // Checked before parsing because a failure leaves the function here; the parser below
        // removes the last character and needs one to be present.
        QVERIFY2(stamp.time.endsWith('Z'), qPrintable(stamp.time));
        // Date and time are joined before comparing, so a run that crosses midnight still falls
        // within the bounds.
        const QDateTime stamped(QDate::fromString(stamp.date, "MM-dd-yyyy"),
                                QTime::fromString(stamp.time.chopped(1), "hh:mm:ss"), Qt::UTC);
        QVERIFY2(stamped >= before.addMSecs(-before.time().msec()) && stamped <= after,
                 qPrintable(stamp.date + ' ' + stamp.time));
    }
};

NORVEX_GUILESS_TEST_MAIN(tst_BuildStamp)
#include "tst_buildstamp.moc"
