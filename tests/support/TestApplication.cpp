/*
 * Starts the headless, Chinese-locale test application, and pulls test class names out of the
 * command line before Qt Test sees the arguments.
 */
#include "TestApplication.h"

#include <QFont>
#include <QLocale>
#include <QStyleFactory>

std::unique_ptr<QApplication> StartTestApplication(int& argc, char** argv)
{
    // Offscreen is set only when the variable is unset, so a run can still choose a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    auto application = std::make_unique<QApplication>(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC")});
    QApplication::setFont(font);
    return application;
}

QStringList TakeTestClassNames(std::vector<char*>& arguments, const QStringList& classNames)
{
    QStringList selected;
    // Each argument equal to a known class name is removed and recorded; all other arguments stay
    // for Qt Test.
    std::erase_if(arguments, [&](const char* argument) {
        const QString name = QString::fromLocal8Bit(argument);
        if (!classNames.contains(name))
            return false;
        selected << name;
        return true;
    });
    return selected;
}
