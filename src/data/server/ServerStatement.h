#pragma once

#include <QString>
#include <QVariantList>

struct RecordColumn;
struct RecordKind;

// One statement for the school server and the values bound to it. Values never enter the text:
// Bind answers the placeholder ($1, $2 ...) to write in their place, so the numbers always match.
class ServerStatement
{
public:
    ServerStatement() = default;
    explicit ServerStatement(QString text)
        : m_text(std::move(text))
    {
    }

    ServerStatement& operator<<(const QString& text)
    {
        m_text += text;
        return *this;
    }
    QString Bind(const QVariant& value);
    // A value for a column of a record kind. A text for an INTEGER, amount or DATE column is
    // converted by the server, which refuses a wrong one naming the column, as the desktop engine
    // does.
    QString BindFor(const RecordColumn& column, const QVariant& value);

    const QString& Text() const { return m_text; }
    const QVariantList& Values() const { return m_values; }

private:
    QString m_text;
    QVariantList m_values;
};

// The one way a name enters a statement's text: as a quoted identifier ("考勤管理").
QString QuoteIdentifier(const QString& name);
// The table of a record kind on the server: lumora."考勤管理".
QString RecordTable(const RecordKind& kind);
