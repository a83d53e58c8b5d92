/*
 * Shows the dialog through its own event loop and answers exec's result.
 */
#include "QtModalRunner.h"

#include <QDialog>

int QtModalRunner::Run(QDialog& dialog)
{
    return dialog.exec();
}
