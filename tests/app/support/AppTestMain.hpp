// The app tests of one folder (tests/app/<folder>/) share one program,
// app_<folder>_tests, so the app library is linked once per folder instead of
// once per test class. The program runs the one class its first argument
// names, with the Qt Test options after it ("app_health_tests MemoryPageTest
// -v2"), so every class still runs alone in a fresh process, as ctest's
// app_<Name>Test entry does.
//
// A test file registers its class where a lone Qt Test program would define
// main: TOLVANE_TEST_MAIN(X) for QTEST_MAIN(X), TOLVANE_TEST_GUILESS_MAIN(X)
// for QTEST_GUILESS_MAIN(X), and keeps its #include "XTest.moc". The files
// of a folder link into one program, so their helpers belong in an unnamed
// namespace: two helper classes of one name would silently share one set of
// inline functions.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

namespace tolvane::apptest {

// Runs one test class; gets the program's arguments without the class name.
using TestRun = int (*)(int argc, char** argv);

// Registers `run` under the class name `name`; called from static
// initialisers, before main.
bool registerTest(const char* name, TestRun run);

} // namespace tolvane::apptest

// What QTEST_MAIN's main does, as a function the folder's main picks by name.
#define TOLVANE_TEST_REGISTER(TestObject, Application)                                                                 \
    namespace {                                                                                                        \
    int tolvaneRun##TestObject(int argc, char** argv) {                                                                \
        QTest::Internal::callInitMain<TestObject>();                                                                   \
        Application app(argc, argv);                                                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTest::setMainSourcePath(__FILE__);                                                                            \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }                                                                                                                  \
    [[maybe_unused]] const bool tolvaneRegistered##TestObject =                                                        \
        ::tolvane::apptest::registerTest(#TestObject, tolvaneRun##TestObject);                                         \
    }

// A test with widgets: a QApplication, as QTEST_MAIN.
#define TOLVANE_TEST_MAIN(TestObject) TOLVANE_TEST_REGISTER(TestObject, QApplication)
// A test without a GUI: a QCoreApplication, as QTEST_GUILESS_MAIN.
#define TOLVANE_TEST_GUILESS_MAIN(TestObject) TOLVANE_TEST_REGISTER(TestObject, QCoreApplication)
