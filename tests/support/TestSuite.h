#pragma once

// The tests of a folder are built into one program, so the heavy headers are parsed once per
// batch instead of once per test. Each test keeps its own entry: QTEST_MAIN and its kin register
// the test under its file name instead of defining main(), and the program's main runs the test
// named by its first argument, alone in its process, as its own program did before.
// This header is included ahead of every test source (the build names it on the command line).
#include <QtTest/qtest.h>

namespace NorvexTest {

using Run = int (*)(int argc, char** argv);

struct Registration
{
    Registration(const char* file, const char* className, Run run);
};

} // namespace NorvexTest

// NORVEX_TEST_ENTRY(TestClass) { ... return QTest::qExec(...); }
// The body of a test's own main: it gets argc and argv with the test's name as the program name.
#define NORVEX_TEST_ENTRY(TestObject)                                                                                  \
    static int norvexRun_##TestObject(int argc, char** argv);                                                          \
    static const NorvexTest::Registration norvexRegistration_##TestObject(__FILE__, #TestObject,                       \
                                                                          &norvexRun_##TestObject);                    \
    static int norvexRun_##TestObject(int argc, char** argv)

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                            \
    NORVEX_TEST_ENTRY(TestObject)                                                                                      \
    {                                                                                                                  \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                             \
        __VA_ARGS__                                                                                                    \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
