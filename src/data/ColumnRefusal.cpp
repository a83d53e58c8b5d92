/*
 * Formats the shared type-mismatch message naming the refusing column.
 */
#include "ColumnRefusal.h"

QString ColumnRefusalMessage(const QString& column)
{
    return QStringLiteral("数据类型不匹配：字段“%1”不能保存这个值，什么也没有写入").arg(column);
}
