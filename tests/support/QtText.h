#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// Qt text in tests: gtest prints these values as quoted text instead of their bytes,
// and s("…") is a QString of a UTF-8 literal.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toStdString() << '"';
}

namespace tamlo::test {

inline QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace tamlo::test
