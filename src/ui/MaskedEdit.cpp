/*
 * Creates a named password line edit owned by its parent, its echo character fixed by a style
 * sheet.
 */
#include "MaskedEdit.h"

#include <QLineEdit>

QLineEdit* MaskedEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    return edit;
}
