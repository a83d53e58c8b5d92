#pragma once

#include <QDialog>

struct BackupContents;
class QComboBox;
class QRadioButton;

// The dialog "从备份恢复": what the chosen backup holds (when and by which version it was made, the
// semesters with their records of each kind) and what to restore of it, all the data or one
// semester alone. Accepted by 开始恢复; restoring is the caller's.
class RestoreDialog : public QDialog
{
    Q_OBJECT

public:
    RestoreDialog(const BackupContents& contents, const QString& archive, const QString& keptFolder,
                  QWidget* parent = nullptr);

    // Empty for all the data.
    QString ChosenSemester() const;

private:
    QRadioButton* m_whole = nullptr;
    QRadioButton* m_semester = nullptr;
    QComboBox* m_semesters = nullptr;
};
