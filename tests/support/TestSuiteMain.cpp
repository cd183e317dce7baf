// The main of a test program that holds the tests of a folder; see TestSuite.h.
#include "TestSuite.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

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
    std::string name(path);
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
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
    const auto slash = path.find_last_of('/');
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + entry.name;
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    args.insert(args.begin(), path.data());
    args.push_back(nullptr);
    return entry.run(argc + 1, args.data());
}

// Without a test named, every test runs in a process of its own, one after the other.
int runAll(const char* program)
{
    int failed = 0;
    for (const Entry& entry : entries()) {
        std::vector<char*> args{const_cast<char*>(program), const_cast<char*>(entry.name.c_str()), nullptr};
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, args.data(), environ) != 0
            || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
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
    using namespace NorvexTest;
    const std::string program = baseName(argv[0]);
    if (argc < 2)
        return runAll(argv[0]);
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
