/*
 * Prepare builds the storage and one semester once, into a template folder. Start gives each test
 * a fresh copy, with a ProgramState whose user semester points into that copy.
 * StartAsAdministrator then marks the state as logged in as admin with the initial administrator
 * password.
 */
#include "SemesterFixture.h"

#include "CopyDirectory.h"
#include "Storage.h"

#include <QDate>

bool SemesterFixture::Prepare(QStringList& failures)
{
    ProgramState state(StoragePaths::Under(m_template.path()), Settings());
    // The storage's failures replace the list, and the semester's failures are appended to them.
    failures = Storage::PrepareStorage(state, QDate(2015, 3, 7));
    failures += Storage::PrepareSemester(state, state.paths.SemesterDirectory(QString::fromUtf16(kSemester)));
    return failures.isEmpty();
}

ProgramState* SemesterFixture::Start()
{
    Stop();
    m_copy = std::make_unique<QTemporaryDir>();
    if (!CopyDirectory(m_template.path(), m_copy->path()))
        return nullptr;
    m_state = std::make_unique<ProgramState>(StoragePaths::Under(m_copy->path()), Settings());
    m_state->user.semester
        = SemesterStore::InDirectory(m_state->paths.SemesterDirectory(QString::fromUtf16(kSemester)));
    return m_state.get();
}

ProgramState* SemesterFixture::StartAsAdministrator()
{
    ProgramState* state = Start();
    if (!state)
        return nullptr;
    state->user.loggedIn = true;
    state->user.guideMode = false;
    state->user.group = QStringLiteral("管理员");
    state->user.userName = QStringLiteral("admin");
    state->user.password = state->settings.initialAdministratorPassword;
    return state;
}

void SemesterFixture::Stop()
{
    // The state goes before the folder it points into.
    m_state.reset();
    m_copy.reset();
}
