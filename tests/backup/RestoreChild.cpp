// A restore in a process of its own that kills itself at the point named on its command line, as
// a kill or a power cut would end it there. The test then looks at what the next start makes of
// the data folder.
//
//   restore_child ROOT ARCHIVE KEPT-ARCHIVE SEMESTER|- STEP PER-MILLE
//
// STEP is one of the restore's steps (Copying, Verifying, Extracting, Swapping, CleaningUp); the
// process kills itself at the first report of that step that has reached PER-MILLE of its total.

#include "DataFolderFixture.h"
#include "DataRestore.h"

#include <QString>

#include <csignal>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: restore_child ROOT ARCHIVE KEPT-ARCHIVE SEMESTER|- STEP PER-MILLE\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString semester = QString::fromLocal8Bit(argv[4]);
    const QString stepName = QString::fromLatin1(argv[5]);
    const qint64 perMille = QString::fromLatin1(argv[6]).toLongLong();
    const QStringList steps = {QStringLiteral("Copying"), QStringLiteral("Verifying"), QStringLiteral("Extracting"),
                               QStringLiteral("Swapping"), QStringLiteral("CleaningUp")};
    if (!steps.contains(stepName)) {
        std::fprintf(stderr, "unknown step %s\n", argv[5]);
        return 2;
    }
    const auto killAt = static_cast<BackupStep>(steps.indexOf(stepName));

    DataRestore::Request request;
    request.archive = QString::fromLocal8Bit(argv[2]);
    request.keptArchive = QString::fromLocal8Bit(argv[3]);
    request.semester = semester == u"-" ? QString() : semester;
    request.current = DataFolderFixture::Source(root);
    request.programVersion = QStringLiteral("1.0");
    request.now = QDateTime::currentDateTime();
    QString error;
    const bool restored = DataRestore::Restore(
                              request,
                              [&](BackupStep step, qint64 done, qint64 total) {
                                  if (step == killAt && done * 1000 >= perMille * total)
                                      std::raise(SIGKILL);
                                  return true;
                              },
                              error)
        == DataRestore::Outcome::Restored;
    if (!restored) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
