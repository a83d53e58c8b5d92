#pragma once

#include "ModalRunner.h"

// The program's modal runner: the dialog's own event loop.
class QtModalRunner : public ModalRunner
{
public:
    int Run(QDialog& dialog) override;
};
