#include "ReportFailure.h"

#include "Prompter.h"

namespace {

bool EndsSentence(const QString& text)
{
    return text.endsWith(u'。') || text.endsWith(u'！') || text.endsWith(u'？');
}

} // namespace

void ReportFailure(Prompter& prompter, QWidget* parent, const QString& what, const QString& why)
{
    QString text = what;
    if (why.isEmpty()) {
        // A what ending in "：" names an empty value after it: nothing is to be added.
        if (!EndsSentence(what) && !what.endsWith(u'：'))
            text += u'。';
    } else {
        // A what that is a whole sentence gets the reason on a line of its own.
        text += (EndsSentence(what) ? u'\n' : u'：') + why;
    }
    prompter.ShowMessage(parent, QStringLiteral("出错啦"), text, MessageIcon::Warning);
}
