/*
 * Builds compiled expressions with Unicode property classes always switched on, and turns a
 * pattern that fails to compile into a thrown RegularExpressionError.
 */
#include "platform/RegularExpression.h"

namespace tamlo {

RegularExpressionError::RegularExpressionError(const QString &message)
    : std::runtime_error(message.toStdString())
{}

QRegularExpression makeRegularExpression(const QString &pattern, QRegularExpression::PatternOptions options)
{
    // The caller's options are kept and the Unicode option is added to them, so a caseless pattern
    // still gets Unicode classes.
    QRegularExpression expression(pattern, options | QRegularExpression::UseUnicodePropertiesOption);
    if (!expression.isValid()) {
        throw RegularExpressionError(QStringLiteral("Invalid regular expression at offset %1: %2")
                                         .arg(expression.patternErrorOffset())
                                         .arg(expression.errorString()));
    }
    return expression;
}

} // namespace tamlo
