#pragma once

#include "ProgramState.h"

#include <QTemporaryDir>

#include <memory>

// A prepared storage with the semester 第一学期, made once per test program (preparing storage
// hashes a password) and copied afresh for each test, so that every test starts on the same
// empty semester.
class SemesterFixture
{
public:
    static constexpr const char16_t* kSemester = u"第一学期";

    // Prepares the template; false (with the reasons in failures) when storage or semester failed.
    bool Prepare(QStringList& failures);
    // A fresh copy of the template and a program state on it, with 第一学期 as the current semester.
    // The state lives until the next Start() or Stop().
    ProgramState* Start();
    // Start(), logged in as the seeded administrator: group 管理员, the name as typed at login
    // ("admin"; the file has ADMIN), the initial password, guide mode off.
    ProgramState* StartAsAdministrator();
    void Stop();

    ProgramState& State() const { return *m_state; }
    QString Root() const { return m_copy ? m_copy->path() : QString(); }

private:
    QTemporaryDir m_template;
    std::unique_ptr<QTemporaryDir> m_copy;
    std::unique_ptr<ProgramState> m_state;
};
