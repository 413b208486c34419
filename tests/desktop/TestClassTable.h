#pragma once

// The desktop tests are one executable: its first argument names the test
// class to run, and the arguments after it go to Qt Test. Each test file
// adds its class to the table when the program starts.

#include <QApplication>
#include <QObject>
#include <QTest>

namespace tessaro::test {

// Runs one test class in a process of its own, as main() would.
using TestClassMain = int (*)(int argc, char* argv[]);

// Adds a test class under `name`; true, so that a file can keep the result in
// a constant that is initialised when the program starts.
bool addTestClass(const char* name, TestClassMain main);

// Runs the class that argv[1] names with the rest of the arguments; without
// a known name, lists the classes on the error output and fails.
int runTestClass(int argc, char* argv[]);

// What Qt Test's own main does for a widgets test: the class's initMain()
// before the application exists, an application at 96 DPI, then the class.
template <class TestClass>
int widgetsTestMain(int argc, char* argv[])
{
    if constexpr (requires { TestClass::initMain(); })
        TestClass::initMain();
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestClass test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace tessaro::test
