#pragma once

#include "SkinColours.h"

#include <QPalette>
#include <QString>

#include <optional>

// The one style sheet of both skins is a template that names colours as ${role}; these fill it
// in for one skin and make the palette that goes with it.
namespace SkinStyleSheet {

// Where the template is carried.
QString TemplatePath();

// The template at templatePath with every ${role} replaced by the skin's value. Answers nothing
// when the template cannot be read or names a role the skin does not have.
std::optional<QString> Build(const SkinColours& colours, const QString& templatePath = TemplatePath());

QPalette Palette(const SkinColours& colours);

} // namespace SkinStyleSheet
