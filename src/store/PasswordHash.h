#pragma once

#include <QString>

// The stored form of a password: a salted, slow one-way hash (Argon2id), as text starting with
// "$argon2id$". A stored value in any other form is a password kept in plain text by an earlier
// version; it still matches, compared without regard to the case of Latin letters as the
// database compares text, until the account's next login replaces it.
namespace PasswordHash {

// The stored form of a password; empty only if hashing failed (out of memory).
QString Store(const QString& password);
bool IsStoredForm(const QString& value);
// Does the typed password match the stored value (either form)?
bool Matches(const QString& stored, const QString& typed);

} // namespace PasswordHash
