// The anchor of the start-up benchmark: the least a Qt program does to put a window on the
// screen, in the same way Lumora puts up its login dialog.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("登录")));
    dialog.show();
    dialog.repaint();
    return 0;
}
