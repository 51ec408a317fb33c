#pragma once

#include <QRegularExpression>
#include <QString>

#include <stdexcept>

namespace tamlo {

// A pattern that does not compile.
class RegularExpressionError : public std::runtime_error
{
public:
    explicit RegularExpressionError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// A compiled expression with Unicode classes, as patterns written for ICU expect:
// \d, \w, \s and \b cover every script (so "٩٠" is a run of digits) and caseless
// matching folds beyond ASCII. Throws RegularExpressionError when the pattern does
// not compile. Keeps nothing between calls.
QRegularExpression makeRegularExpression(const QString &pattern, QRegularExpression::PatternOptions options = {});

} // namespace tamlo
