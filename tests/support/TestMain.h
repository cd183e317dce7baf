#pragma once

// The entry of a test whose application data listens for beacons: the process moves into a
// network namespace of its own before any thread exists, and the test class is given the
// reason when that failed, so it can skip instead of touching the machine's interfaces. The
// preferences are the program's own (organisation and application names).
#include "NetworkNamespace.h"

#include "TestSuite.h"

#include <QApplication>
#include <QTest>

#define NORVEX_ISOLATED_TEST_MAIN(TestClass)                                                                           \
    NORVEX_TEST_ENTRY(TestClass)                                                                                       \
    {                                                                                                                  \
        const QString isolation = NetworkNamespace::isolateProcess();                                                  \
        QApplication app(argc, argv);                                                                                  \
        QCoreApplication::setOrganizationName(QStringLiteral("Zelvorin"));                                             \
        QCoreApplication::setApplicationName(QStringLiteral("Norvex"));                                                \
        TestClass test(isolation);                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
