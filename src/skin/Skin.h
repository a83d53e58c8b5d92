#pragma once

#include <QString>
#include <QStringList>

class QApplication;

// The program's skins, by the names the person picks them by: "魅惑黑红" and "科技前卫".
QStringList SkinNames();

// Gives the whole application the named skin: the Fusion style, the skin's palette and its style
// sheet. Answers false, and leaves the current look as it was, when the name is unknown or the
// skin cannot be read.
//
// A label shown as a link carries the dynamic property link = "true"; set it before the label is
// first shown (or polish the label again), as style sheets read properties when they polish.
bool ApplySkin(QApplication& app, const QString& name);
