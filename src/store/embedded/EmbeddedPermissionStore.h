#pragma once

#include "PermissionStore.h"

// The rights in a semester's permission.mdb (the embedded engine). Every call opens the file and
// closes it again before it returns. An empty path is a semester not entered yet: every check
// allows, as no permission file applies.
class EmbeddedPermissionStore : public PermissionStore
{
public:
    explicit EmbeddedPermissionStore(QString databasePath);

    Result<PermissionMatrix> Matrix(const QString& group) override;
    Outcome WriteMatrix(const QString& group, const QList<QStringList>& rows) override;
    PermissionAnswer Check(const QString& group, const QString& kind, const QString& action) override;

private:
    QString m_databasePath;
};
