/*
 * Carries out the upload to the school server as a chain of checks, each of which ends Run with a
 * message when it fails: availability, reading this PC's data, logging in, class conflicts, the
 * semesters already there and existing lesson notes. Only then is the person asked, with a summary
 * of what goes. The write then runs as a background task that reports progress and can be
 * cancelled. Nothing is written before the question is answered.
 */
#include "UploadCommand.h"

#include "BackgroundTask.h"
#include "DesktopUploadData.h"
#include "ProgramState.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "ServerConnection.h"
#include "ServerLogin.h"
#include "ServerUpload.h"

namespace {

const QString kTitle = QStringLiteral("系统提示");
const QString kNotDone = QStringLiteral("没有上传到学校服务器。");
// The permission matrix is an administrator's to set, on the server as here.
const QString kAdministratorGroup = QStringLiteral("管理员");

} // namespace

UploadCommand::UploadCommand(ProgramState& state, Prompter& prompter)
    : m_state(state)
    , m_prompter(prompter)
{
}

bool UploadCommand::Available() const
{
    // A host made only of spaces counts as none.
    return m_state.user.loggedIn && !m_state.OnServer() && !m_state.settings.server.host.trimmed().isEmpty();
}

void UploadCommand::Run(QWidget* parent)
{
    if (!Available()) {
        m_prompter.ShowMessage(
            parent, kTitle,
            m_state.OnServer()
                ? QStringLiteral("已经登录学校服务器：上传是把本机的数据带上去，请以“本机”登录后再上传。")
                : QStringLiteral("settings.ini 里没有学校服务器的地址：请在 [server] 一节写上 host "
                                 "（以及 port、database、rootCertificate）。"),
            MessageIcon::Warning);
        return;
    }
    // The group decides what Read is asked for and whether the summary says the permission table
    // stays behind.
    const bool administrator = m_state.user.group == kAdministratorGroup;
    Result<UploadData> read = DesktopUploadData::Read(m_state.paths, m_state.settings, administrator);
    if (!read) {
        ReportFailure(m_prompter, parent, kNotDone, QStringLiteral("本机的数据读不出：") + read.Error());
        return;
    }
    // The data is moved out of read, which is not used again. It is left mutable because
    // lesson-note data may be dropped from it below.
    UploadData data = std::move(read).Value();

    Result<ServerSession> session
        = ServerLogin::LogIn(m_state.settings.server, m_state.user.userName, m_state.user.password);
    if (!session) {
        ReportFailure(m_prompter, parent, kNotDone,
                      session.Error() + QStringLiteral("\n（上传时以学校服务器上同名的账号、用本机登录的密码登录。）"));
        return;
    }
    // The connection is reached through session, which lives until Run returns, so server stays
    // usable inside the background task.
    ServerConnection& server = *session->connection;

    const Result<QStringList> conflicts = ServerUpload::Conflicts(server, data);
    if (!conflicts) {
        ReportFailure(m_prompter, parent, kNotDone, conflicts.Error());
        return;
    }
    // A single conflicting class stops the whole upload before anything is written.
    if (!conflicts->isEmpty()) {
        m_prompter.ShowMessage(parent, kTitle,
                               QStringLiteral("没有上传任何数据：\n\n%1\n\n"
                                              "请管理员在学校服务器上处理这些班级，或在本机改用别的学期名称后再上传。")
                                   .arg(conflicts->join(u'\n')),
                               MessageIcon::Warning);
        return;
    }
    const Result<QStringList> joined = ServerUpload::SemestersOnServer(server, data);
    if (!joined) {
        ReportFailure(m_prompter, parent, kNotDone, joined.Error());
        return;
    }
    const Result<bool> hasNotes = ServerUpload::HasLessonNotes(server);
    if (!hasNotes) {
        ReportFailure(m_prompter, parent, kNotDone, hasNotes.Error());
        return;
    }
    // When the server already holds lesson notes, textbooks, notes and resource files are removed,
    // so neither the write nor the summary carries them.
    if (*hasNotes) {
        data.textbooks.clear();
        data.notes.clear();
        data.resourceFiles.clear();
    }
    QStringList summary = ServerUpload::Summary(data, *joined);
    // The summary's last line is replaced with the reason lesson notes stay behind; listed is then
    // shown both in the question and in the final report.
    if (*hasNotes)
        summary.last() = QStringLiteral("备课笔记：学校服务器上已经有你的备课笔记，这次不上传");
    if (!administrator)
        summary << QStringLiteral("权限表由管理员上传，这次不上传");
    const QString listed = summary.join(u'\n');
    if (!m_prompter.AskOkCancel(parent, kTitle,
                                QStringLiteral("上传以下数据到学校服务器？\n\n%1\n\n本机的数据保持不变。").arg(listed),
                                MessageIcon::Question))
        return;

    const QString uploading = QStringLiteral("正在上传到学校服务器……");
    const Outcome written = BackgroundTask(m_prompter, parent, QStringLiteral("上传到学校服务器"), uploading)
                                .Run<Outcome>([&](TaskProgress& progress) {
                                    // The callback answers whatever Report answers, which lets a
                                    // cancel in the progress window reach Write.
                                    return ServerUpload::Write(server, data, [&](qint64 rows, qint64 all) {
                                        return progress.Report(uploading, rows, all);
                                    });
                                });
    // Only a cancel the upload saw: one after its last row came too late to undo it.
    if (!written && written.Error() == ServerUpload::kCancelled) {
        m_prompter.ShowMessage(parent, QStringLiteral("系统信息"),
                               QStringLiteral("上传已取消，学校服务器上什么也没有改变。"), MessageIcon::Information);
        return;
    }
    // Any other failure still tells the person the server was left unchanged, with the reason
    // after it.
    if (!written) {
        ReportFailure(m_prompter, parent, QStringLiteral("没有上传到学校服务器，学校服务器上什么也没有改变。"),
                      QStringLiteral("原因：") + written.Error());
        return;
    }
    m_prompter.ShowMessage(parent, QStringLiteral("系统信息"),
                           QStringLiteral("已上传到学校服务器：\n\n%1\n\n本机的数据保持不变。").arg(listed),
                           MessageIcon::Information);
}
