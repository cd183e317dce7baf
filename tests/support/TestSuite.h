#pragma once

// The tests of a folder are built into one program, so the heavy headers are parsed once per
// batch instead of once per test. Each test keeps its own entry instead of a main(): the entry
// registers the test class under its file name, and the program's main (TestSuiteMain.cpp) runs
// the test its first argument names, alone in its process, through QTest::qExec.
// This header is included ahead of every test source (the build names it on the command line).
//
// A test file ends with one of:
//   NORVEX_TEST_MAIN(TestClass)          the application its program links: widgets, GUI or core
//   NORVEX_GUILESS_TEST_MAIN(TestClass)  a QCoreApplication
//   NORVEX_APPLESS_TEST_MAIN(TestClass)  no application
//   NORVEX_TEST_ENTRY(TestClass) { ... return QTest::qExec(&test, argc, argv); }  its own body
#include <QtTest/qtest.h>

#if defined(QT_WIDGETS_LIB)
#include <QApplication>
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
#else
#include <QCoreApplication>
#endif

namespace NorvexTest {

using Run = int (*)(int argc, char** argv);

struct Registration
{
    Registration(const char* file, const char* className, Run run);
};

#if defined(QT_WIDGETS_LIB)
using LinkedApplication = QApplication;
#elif defined(QT_GUI_LIB)
using LinkedApplication = QGuiApplication;
#else
using LinkedApplication = QCoreApplication;
#endif

// Sizes in points are laid out at 96 dpi whatever the screen says, as QtTest's own entries do.
template <class Application, class Test>
int runInApplication(int argc, char** argv)
{
    Application app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

template <class Test>
int runWithoutApplication(int argc, char** argv)
{
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace NorvexTest

#define NORVEX_REGISTER_TEST(TestObject, run)                                                                          \
    static const NorvexTest::Registration norvexRegistration_##TestObject(__FILE__, #TestObject, run);

#define NORVEX_TEST_MAIN(TestObject)                                                                                   \
    NORVEX_REGISTER_TEST(TestObject, (&NorvexTest::runInApplication<NorvexTest::LinkedApplication, TestObject>))

#define NORVEX_GUILESS_TEST_MAIN(TestObject)                                                                           \
    NORVEX_REGISTER_TEST(TestObject, (&NorvexTest::runInApplication<QCoreApplication, TestObject>))

#define NORVEX_APPLESS_TEST_MAIN(TestObject)                                                                           \
    NORVEX_REGISTER_TEST(TestObject, (&NorvexTest::runWithoutApplication<TestObject>))

// The body of a test's own main: it gets argc and argv with the test's name as the program name.
#define NORVEX_TEST_ENTRY(TestObject)                                                                                  \
    static int norvexRun_##TestObject(int argc, char** argv);                                                          \
    NORVEX_REGISTER_TEST(TestObject, &norvexRun_##TestObject)                                                          \
    static int norvexRun_##TestObject(int argc, char** argv)
