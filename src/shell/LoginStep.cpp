#include "LoginStep.h"

#include "InitialPasswordDialog.h"
#include "LoginDialog.h"
#include "ModalRunner.h"
#include "ProgramState.h"

namespace LoginStep {

bool Run(ProgramState& state, Prompter& prompter, ModalRunner& runner, QWidget* parent)
{
    {
        LoginDialog dialog(state, prompter, parent);
        runner.Run(dialog);
    }
    if (!state.user.loggedIn)
        return false;
    // The initial password is that of this PC's seeded account; the server's accounts have their own.
    if (!state.OnServer() && state.user.password == state.settings.initialAdministratorPassword) {
        InitialPasswordDialog dialog(state, prompter, parent);
        runner.Run(dialog);
    }
    return true;
}

} // namespace LoginStep
