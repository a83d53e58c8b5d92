#pragma once

class ProgramState;
class Prompter;
class QWidget;

// 文件 → 上传到学校服务器: copies this PC's data into the school server as the logged-in account
// there (the same name and password as the login here), all or nothing, after showing what goes.
// Offered in 本机 mode only; the files here stay exactly as they were.
class UploadCommand
{
public:
    UploadCommand(ProgramState& state, Prompter& prompter);

    // Whether the command can be offered: logged in on this PC, with a server in settings.ini.
    bool Available() const;
    void Run(QWidget* parent);

private:
    ProgramState& m_state;
    Prompter& m_prompter;
};
