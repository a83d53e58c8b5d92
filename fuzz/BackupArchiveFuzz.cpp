// Reads fuzzed backup archives as a restore does: the entry list and the manifest (Open), every
// file against its checksum (Verify), and the data extracted into a folder of its own (Extract).
// Whatever the input, nothing may be written outside that folder; the fuzzer stops on the first
// input that does.
#include "BackupArchive.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The archive and the extraction folder inside it, beside which nothing may appear.
QTemporaryDir& Scratch()
{
    static QTemporaryDir scratch;
    return scratch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QDir scratch(Scratch().path());
    const QString path = scratch.filePath(QStringLiteral("fuzz.zip"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const QString target = scratch.filePath(QStringLiteral("into"));
    QDir(target).removeRecursively();
    scratch.mkpath(QStringLiteral("into"));

    BackupArchive archive(path);
    QString error;
    // Any version: a fuzzed archive is never refused only for being newer.
    if (archive.Open(QStringLiteral("999999"), error)) {
        archive.Verify(nullptr, error);
        archive.Extract(target, BackupArchive::Everything(), nullptr, error);
    }
    const QStringList beside = scratch.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (beside != QStringList {QStringLiteral("fuzz.zip"), QStringLiteral("into")})
        std::abort();
    return 0;
}
