#pragma once

class Prompter;
class QWidget;
struct UserContext;

// The tools kept for the administrators' group (accounts, permissions, backups): a person of any
// other group is told so.
namespace AdministratorOnly {

// Whether the logged-in user is an administrator; if not, says so in a message over parent.
bool Allowed(const UserContext& user, Prompter& prompter, QWidget* parent);

} // namespace AdministratorOnly
