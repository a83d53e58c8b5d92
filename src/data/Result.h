#pragma once

#include <QString>

#include <optional>
#include <utility>

// Why something was not done, in the words shown to the person. Returned where a Result is
// expected: `return Failure {QStringLiteral("...")};`.
struct Failure
{
    QString why;
};

// The one shape in which the stores and the data layer's newer calls answer: a value, or the
// reason there is none. Nothing is thrown. A Result must be looked at: ignoring one is a warning.
template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_value(std::move(value))
    {
    }
    Result(Failure failure)
        : m_error(std::move(failure.why))
    {
    }

    bool Ok() const { return m_value.has_value(); }
    explicit operator bool() const { return Ok(); }
    // Call only when Ok().
    const T& Value() const& { return *m_value; }
    T& Value() & { return *m_value; }
    T&& Value() && { return std::move(*m_value); }
    const T& operator*() const& { return *m_value; }
    const T* operator->() const { return &*m_value; }
    // The reason; empty when Ok().
    const QString& Error() const { return m_error; }

private:
    std::optional<T> m_value;
    QString m_error;
};

// A Result without a value: done, or why not.
template <> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Failure failure)
        : m_failed(true)
        , m_error(std::move(failure.why))
    {
    }

    bool Ok() const { return !m_failed; }
    explicit operator bool() const { return Ok(); }
    const QString& Error() const { return m_error; }

private:
    bool m_failed = false;
    QString m_error;
};

using Outcome = Result<void>;
