#include "Settings.h"

#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>

Settings Settings::Load(const QString& path)
{
    Settings settings;
    // The file holds the account database's key: it is its owner's alone from its first byte.
    // Created empty with that mode, it keeps it when the settings are written into it, since the
    // writer replaces a file with one of the same mode. A file that cannot be created here is not
    // written below either; the defaults hold for this run.
    if (!QFile::exists(path)) {
        QFile created(path);
        created.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner);
    }
    QSettings file(path, QSettings::IniFormat);
    struct Entry
    {
        const char* key;
        QString* value;
    };
    const Entry entries[] = {
        {"database/password", &settings.databasePassword},
        {"accounts/initialAdministratorPassword", &settings.initialAdministratorPassword},
        {"feedback/group", &settings.feedbackGroup},
        {"author/contact", &settings.authorContact},
    };
    bool missing = false;
    for (const Entry& entry : entries) {
        const QString key = QString::fromLatin1(entry.key);
        if (file.contains(key))
            *entry.value = file.value(key).toString();
        else
            missing = true;
    }
    if (missing) {
        for (const Entry& entry : entries)
            file.setValue(QString::fromLatin1(entry.key), *entry.value);
        file.sync();
    }
    settings.server = ServerAddress::Read(file);
    return settings;
}

namespace GuideFile {

namespace {

const QString kSection = QStringLiteral("设定");
const QString kKey = QStringLiteral("新手上路");

QString Decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GBK");
    return gbk.isValid() ? gbk(bytes) : text;
}

} // namespace

bool EnsureExists(const QString& path)
{
    if (QFile::exists(path))
        return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write((u'[' + kSection + QStringLiteral("]\n") + kKey + QStringLiteral("=真\n")).toUtf8());
    return file.commit();
}

bool ReadGuideMode(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    QString text = Decode(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QString section;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (section == kSection && equals > 0 && line.left(equals).trimmed() == kKey)
            return line.mid(equals + 1).trimmed() != u"假";
    }
    return true;
}

} // namespace GuideFile
