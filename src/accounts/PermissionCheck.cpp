/*
 * Answers permission questions for the logged-in user's group. ReadPermission asks a store opened
 * on the current semester's permission database. CheckPermission turns that store's three-way
 * verdict into the text 允许 or 禁止, showing the user why before any refusal.
 */
#include "PermissionCheck.h"

#include "EmbeddedPermissionStore.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "UserContext.h"

namespace {

const QString kAllowed = QStringLiteral("允许");
const QString kDenied = QStringLiteral("禁止");

} // namespace

PermissionAnswer ReadPermission(const QString& kind, const QString& action, const UserContext& user)
{
    return EmbeddedPermissionStore(user.semester.permissionDatabase).Check(user.group, kind, action);
}

QString CheckPermission(const QString& kind, const QString& action, const UserContext& user, Prompter& prompter,
                        QWidget* parent)
{
    const PermissionAnswer answer = ReadPermission(kind, action, user);
    // Denied and Unreadable both end in 禁止, and only Unreadable reports the store's reason, so a
    // file that cannot be read never lets an action through.
    switch (answer.verdict) {
    case PermissionAnswer::Verdict::Allowed:
        return kAllowed;
    case PermissionAnswer::Verdict::Denied:
        prompter.ShowMessage(parent, QStringLiteral("系统提示"), QStringLiteral("权限不够，请联系管理员调整权限！"),
                             MessageIcon::Warning);
        break;
    case PermissionAnswer::Verdict::Unreadable:
        ReportFailure(prompter, parent, QStringLiteral("无法读取权限文件，这项操作没有进行。"),
                      QStringLiteral("原因：%1").arg(answer.reason));
        break;
    }
    return kDenied;
}
