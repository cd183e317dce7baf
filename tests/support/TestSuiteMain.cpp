// The main of a test program that holds the tests of a folder; see TestSuite.h.
#include "TestSuite.h"

#include "tls/TlsExit.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace NorvexTest {
namespace {

struct Entry
{
    std::string name; // the file's base name, as CTest knows the test
    std::string className;
    Run run;
};

std::vector<Entry>& entries()
{
    static std::vector<Entry> all;
    return all;
}

std::string baseName(const char* path)
{
    return QFileInfo(QString::fromLocal8Bit(path)).baseName().toStdString();
}

const Entry* find(const std::string& name, const std::string& program)
{
    for (const Entry& entry : entries()) {
        if (entry.name == name || entry.className == name)
            return &entry;
    }
    // A program of one test is named after it (a corpus replay built from a shared source).
    if (entries().size() == 1 && name == program)
        return &entries().front();
    return nullptr;
}

// Runs one test with the rest of the arguments; the test sees its own name as the program's,
// so its application name and preferences stay its own.
int runEntry(const Entry& entry, const char* program, int argc, char** argv)
{
    std::string path(program);
    const auto separator = path.find_last_of("/\\");
    path = (separator == std::string::npos ? std::string() : path.substr(0, separator + 1)) + entry.name;
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    args.insert(args.begin(), path.data());
    args.push_back(nullptr);
    return entry.run(argc + 1, args.data());
}

// Without a test named, every test runs in a process of its own, one after the other; this
// process only starts them.
int runAll(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    int failed = 0;
    for (const Entry& entry : entries()) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(program, {QString::fromStdString(entry.name)});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::fprintf(stderr, "FAILED: %s\n", entry.name.c_str());
            ++failed;
        }
    }
    std::fprintf(stderr, "%d of %zu tests failed\n", failed, entries().size());
    return failed == 0 ? 0 : 1;
}

void listEntries(std::FILE* to)
{
    for (const Entry& entry : entries())
        std::fprintf(to, "%s (%s)\n", entry.name.c_str(), entry.className.c_str());
}

} // namespace

Registration::Registration(const char* file, const char* className, Run run)
{
    entries().push_back({baseName(file), className, run});
}

} // namespace NorvexTest

int main(int argc, char** argv)
{
    Zelvorin::Common::keepTlsStateUntilExit();
    using namespace NorvexTest;
    const std::string program = baseName(argv[0]);
    if (argc < 2)
        return runAll(argc, argv);
    if (std::strcmp(argv[1], "--list") == 0) {
        listEntries(stdout);
        return 0;
    }
    if (const Entry* entry = find(argv[1], program))
        return runEntry(*entry, argv[0], argc - 2, argv + 2);
    if (const Entry* only = entries().size() == 1 ? &entries().front() : nullptr)
        return runEntry(*only, argv[0], argc - 1, argv + 1); // the test's own options
    std::fprintf(stderr, "%s: no test named %s; the tests are:\n", argv[0], argv[1]);
    listEntries(stderr);
    return 2;
}
