#pragma once

class QLineEdit;
class QString;
class QWidget;

// A password box: each character shown as "*", named so that tests and accessibility find it.
QLineEdit* MaskedEdit(const QString& name, QWidget* parent);
