#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// An archive made by hand, as someone out to harm the data folder, or a damaged copy, might be:
// any names, links and special files, and a manifest that says whatever it is given.
struct CraftedEntry
{
    enum class Type
    {
        File,
        Folder,
        SymbolicLink,
        CharacterDevice,
    };

    QString name; // as stored: "data/x", "../x", "/etc/x"
    Type type = Type::File;
    QByteArray bytes = {}; // a file's content
    QString linkTarget = {};
};

// Writes the entries, then manifest.json listing each file under data/ with its true size and
// SHA-256 (unless manifestJson is given, which is written as it is), through libarchive.
bool WriteCraftedArchive(const QString& path, const std::vector<CraftedEntry>& entries, const QString& version,
                         const QByteArray& manifestJson = {});
