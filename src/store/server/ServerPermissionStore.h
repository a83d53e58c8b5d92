#pragma once

#include "PermissionStore.h"

class ServerLink;

// The permission matrix of each group in one semester on the school server (lumora.permissions,
// one row per action and kind). The server checks the same matrix itself before every change of a
// record it governs; this store is what the windows read and what an administrator writes.
//
// A group has a table in the semester when the semester holds rows of it; a group of some account
// gets one when an administrator writes it, as a semester's permission file gives each group with
// accounts its table.
class ServerPermissionStore : public PermissionStore
{
public:
    // An empty semester name: before a semester is entered, no matrix applies.
    ServerPermissionStore(ServerLink& link, QString semester);

    Result<PermissionMatrix> Matrix(const QString& group) override;
    Outcome WriteMatrix(const QString& group, const QList<QStringList>& rows) override;
    PermissionAnswer Check(const QString& group, const QString& kind, const QString& action) override;

private:
    ServerLink& m_link;
    QString m_semester;
};
