#pragma once

class QDialog;

// Runs a modal dialog. The program opens every modal window through this seam, so that a test
// can drive the dialog without timers: its runner shows the dialog, acts on it and answers the
// dialog's result.
class ModalRunner
{
public:
    virtual ~ModalRunner() = default;

    // Shows the dialog modally and answers its result code (QDialog::Accepted or Rejected).
    virtual int Run(QDialog& dialog) = 0;
};
