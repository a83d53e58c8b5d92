/*
 * Fills the skin's style sheet template and builds the palette for one set of skin colours. Build
 * first registers the resources, because the template path names a resource. It then reads the
 * template and replaces each ${role} with the value SkinColours::Variables gives for that role. It
 * refuses the whole sheet if the file cannot be read, is blank, or names a role that has no value.
 * Palette sets the same colours in the active, inactive and disabled groups, then overrides a few
 * entries in the disabled group.
 */
#include "SkinStyleSheet.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

// Resources of a static library are registered by hand: nothing else would pull them in.
static void InitSkinResources()
{
    // The lambda runs only once, on the first call, because it initialises a static local; C++
    // makes that first initialisation thread-safe, so repeated Build calls never register the
    // resources twice.
    static const bool once = [] {
        Q_INIT_RESOURCE(skin);
        return true;
    }();
    Q_UNUSED(once)
}

namespace SkinStyleSheet {

QString TemplatePath()
{
    return QStringLiteral(":/skin/skin.qss");
}

std::optional<QString> Build(const SkinColours& colours, const QString& templatePath)
{
    // Must come before the file is opened: a ":/" path resolves only once the resources are
    // registered.
    InitSkinResources();
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QString source = QString::fromUtf8(file.readAll());
    // A template of nothing but whitespace counts as unreadable.
    if (source.trimmed().isEmpty())
        return std::nullopt;

    // If Variables yields a role twice, insert keeps the later value.
    QHash<QString, QString> values;
    for (const auto& [role, value] : colours.Variables())
        values.insert(role, value);

    // Matches only "${" followed by word characters and "}"; a lone "$" or "${a-b}" is not a
    // reference and is copied unchanged.
    static const QRegularExpression reference(QStringLiteral("\\$\\{(\\w+)\\}"));
    QString sheet;
    sheet.reserve(source.size());
    // Index just past the last replaced reference. Example: in "a${x}b" the match spans 1 to 5, so
    // "a" is copied, then x's value; copied becomes 5, and the tail "b" is added after the loop.
    qsizetype copied = 0;
    for (auto match = reference.globalMatch(source); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const auto value = values.constFind(found.captured(1));
        // A misspelt role would leave a rule Qt silently drops: refuse the whole sheet instead.
        if (value == values.cend())
            return std::nullopt;
        sheet += QStringView(source).mid(copied, found.capturedStart() - copied);
        sheet += *value;
        copied = found.capturedEnd();
    }
    sheet += QStringView(source).mid(copied);
    return sheet;
}

QPalette Palette(const SkinColours& c)
{
    QPalette palette;
    // Each group starts from the same colours; the disabled entries below are set after the loop
    // so they win.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, c.window);
        palette.setColor(group, QPalette::WindowText, c.windowText);
        palette.setColor(group, QPalette::Base, c.base);
        palette.setColor(group, QPalette::AlternateBase, c.alternateBase);
        palette.setColor(group, QPalette::Text, c.text);
        palette.setColor(group, QPalette::PlaceholderText, c.mutedText);
        palette.setColor(group, QPalette::Button, c.button);
        palette.setColor(group, QPalette::ButtonText, c.buttonText);
        palette.setColor(group, QPalette::BrightText, c.accentText);
        palette.setColor(group, QPalette::Highlight, c.accent);
        palette.setColor(group, QPalette::HighlightedText, c.accentText);
        palette.setColor(group, QPalette::ToolTipBase, c.tooltip);
        palette.setColor(group, QPalette::ToolTipText, c.tooltipText);
        palette.setColor(group, QPalette::Link, c.link);
        palette.setColor(group, QPalette::LinkVisited, c.link);
        palette.setColor(group, QPalette::Light, c.buttonTop);
        palette.setColor(group, QPalette::Midlight, c.buttonTop);
        palette.setColor(group, QPalette::Mid, c.border);
        palette.setColor(group, QPalette::Dark, c.buttonBorder);
        palette.setColor(group, QPalette::Shadow, c.buttonBorder);
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, c.disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, c.disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, c.disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Base, c.disabledBackground);
    palette.setColor(QPalette::Disabled, QPalette::Button, c.disabledBackground);
    // A disabled selection is drawn in the border colour rather than the accent.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, c.border);
    return palette;
}

} // namespace SkinStyleSheet
