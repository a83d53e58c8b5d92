#pragma once

#include <QString>

struct sqlite3;

// What the engine adds to every connection so that the stored tables behave as the programs
// expect: the TEXT collation and the date reader of StatementTranslator; and pinyin_match
// (PinyinPattern.h) for finding names.
namespace EngineFunctions {

// Registers the collation and the functions on a newly opened connection.
bool Register(sqlite3* db);

// The TEXT collation: texts equal but for the case of Latin letters are equal; otherwise the
// order is that of the Chinese (pinyin) collation, ties broken by the bytes. A total order.
int CompareText(const char* a, int aLength, const char* b, int bLength);
int CompareText(const QString& a, const QString& b);

} // namespace EngineFunctions
