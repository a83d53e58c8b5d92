/*
 * Lists the skins by name and applies one to the whole application.
 */
#include "Skin.h"

#include "SkinColours.h"
#include "SkinStyle.h"
#include "SkinStyleSheet.h"

#include <QApplication>

#include <algorithm>

QStringList SkinNames()
{
    QStringList names;
    for (const SkinColours& skin : AllSkinColours())
        names << skin.name;
    return names;
}

// The sheet is built before anything is set, so an unknown name or a failed build returns false
// with the look unchanged. QApplication takes ownership of the new style.
bool ApplySkin(QApplication& app, const QString& name)
{
    const auto& skins = AllSkinColours();
    const auto skin
        = std::find_if(skins.begin(), skins.end(), [&name](const SkinColours& s) { return s.name == name; });
    if (skin == skins.end())
        return false;
    const std::optional<QString> sheet = SkinStyleSheet::Build(*skin);
    if (!sheet)
        return false;

    // The sheet is written against Fusion, which draws from the palette on every platform.
    app.setStyle(new SkinStyle(skin->mutedText));
    app.setPalette(SkinStyleSheet::Palette(*skin));
    app.setStyleSheet(*sheet);
    return true;
}
