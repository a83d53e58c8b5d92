/*
 * Wraps libsodium's Argon2id password strings. Store hashes with the interactive limits. Matches
 * verifies such a string, or compares a value without the prefix as plain text with Latin letters
 * case-folded. Both call Ready first, which runs sodium_init only once.
 */
#include "PasswordHash.h"

#include <sodium.h>

namespace PasswordHash {

namespace {

bool Ready()
{
    // The static is initialised on the first call; a failed init stays failed, Store then answers
    // empty and Matches refuses hashed values.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Legacy values compare as the database compares text: Latin letters without regard to case.
QString FoldLatin(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded) {
        // Only A to Z are folded; every other character keeps its case.
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return folded;
}

} // namespace

QString Store(const QString& password)
{
    if (!Ready())
        return {};
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    // The hash string is ASCII, so Latin-1 carries it unchanged, and Matches turns it back with
    // toLatin1.
    return QString::fromLatin1(out);
}

bool IsStoredForm(const QString& value)
{
    return value.startsWith(QLatin1String("$argon2id$"));
}

bool Matches(const QString& stored, const QString& typed)
{
    if (!IsStoredForm(stored))
        return FoldLatin(stored) == FoldLatin(typed);
    if (!Ready())
        return false;
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(), static_cast<unsigned long long>(bytes.size()))
        == 0;
}

} // namespace PasswordHash
