/*
 * Lets through only the group whose name is exactly 管理员, and warns anyone else over the parent
 * window.
 */
#include "AdministratorOnly.h"

#include "Prompter.h"
#include "UserContext.h"

namespace AdministratorOnly {

bool Allowed(const UserContext& user, Prompter& prompter, QWidget* parent)
{
    if (user.group == u"管理员")
        return true;
    prompter.ShowMessage(parent, QStringLiteral("系统提示"),
                         QStringLiteral("权限不足，请以管理员登录后，再进行相关操作！"), MessageIcon::Warning);
    return false;
}

} // namespace AdministratorOnly
