#pragma once

#include <QString>

class Prompter;
class QWidget;

// Tells the person that something they asked for was not done, and why: the one failure message
// of every window (title "出错啦", warning icon). what says what was not done: a phrase
// ("学期没有保存") is followed by "：" and the reason, a whole sentence ("导入没有完成。") by the reason
// on the next line; without a reason a phrase ends with "。" (unless it ends in "：", before an
// empty value).
void ReportFailure(Prompter& prompter, QWidget* parent, const QString& what, const QString& why);
