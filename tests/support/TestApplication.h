#pragma once

#include <QApplication>
#include <QStringList>
#include <QTest>

#include <memory>
#include <vector>

// The application a Qt Test program runs in: headless (the offscreen platform unless
// QT_QPA_PLATFORM says otherwise), the Fusion style, the locale zh_CN and the application font
// "Noto Sans CJK SC", so that Chinese text has Simplified shapes whatever the machine's settings.
// argc must outlive the application.
std::unique_ptr<QApplication> StartTestApplication(int& argc, char** argv);

// Takes the test class names out of the arguments and answers them: "ui_tests RevealFileTest
// withFileManagerShowsTheFile" runs one function of one class, where Qt Test alone would look for
// that function in every class.
QStringList TakeTestClassNames(std::vector<char*>& arguments, const QStringList& classNames);

template <typename TestClass> int RunQtTest(const QStringList& selected, std::vector<char*> arguments)
{
    if (!selected.isEmpty() && !selected.contains(QLatin1String(TestClass::staticMetaObject.className())))
        return 0;
    TestClass test;
    return QTest::qExec(&test, static_cast<int>(arguments.size()), arguments.data());
}

// Runs each test class in turn, in the order given, in one test application; answers the number
// of failed tests, as QTest::qExec does. Each class keeps its own file and its own fixtures.
template <typename... TestClasses> int RunQtTests(int argc, char** argv)
{
    const auto application = StartTestApplication(argc, argv);
    std::vector<char*> arguments(argv, argv + argc);
    const QStringList selected
        = TakeTestClassNames(arguments, {QLatin1String(TestClasses::staticMetaObject.className())...});
    int failures = 0;
    ((failures += RunQtTest<TestClasses>(selected, arguments)), ...);
    return failures;
}

// In place of QTEST_MAIN, for one or more test classes.
#define LUMORA_TEST_MAIN(...)                                                                                          \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        return RunQtTests<__VA_ARGS__>(argc, argv);                                                                    \
    }
