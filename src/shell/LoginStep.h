#pragma once

class ModalRunner;
class ProgramState;
class Prompter;
class QWidget;

// The login as the start and every logout run it: the login dialog, then, for an account logged in
// with the initial administrator password, the question for a new one.
namespace LoginStep {

// Answers whether someone is logged in afterwards. The question for a new password comes at every
// login while the initial password is in use, and may be skipped each time: nothing is stored
// about a skip, so the account cannot stay on the password everyone can read by accident.
bool Run(ProgramState& state, Prompter& prompter, ModalRunner& runner, QWidget* parent);

} // namespace LoginStep
