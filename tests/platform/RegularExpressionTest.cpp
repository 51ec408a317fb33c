/*
 * Checks that patterns built by makeRegularExpression treat digit and word classes by Unicode
 * rather than ASCII, apply the options the caller passes, and throw RegularExpressionError for a
 * pattern that fails to compile.
 */
#include "platform/RegularExpression.h"

#include <gtest/gtest.h>

using namespace tamlo;

TEST(RegularExpression, ClassesCoverEveryScript)
{
    const QRegularExpression digits = makeRegularExpression(QStringLiteral("^\\d+$"));
    EXPECT_TRUE(digits.match(QStringLiteral("90")).hasMatch());
    EXPECT_TRUE(digits.match(QString::fromUtf8("٩٠")).hasMatch()); // Arabic-Indic digits

    // é is a word character, so no word ends after the m.
    const QRegularExpression wordEnd = makeRegularExpression(QStringLiteral("\\b\\d+m\\b"));
    EXPECT_FALSE(wordEnd.match(QString::fromUtf8("90mé")).hasMatch());
    EXPECT_TRUE(wordEnd.match(QStringLiteral("90m.")).hasMatch());
}

TEST(RegularExpression, CaselessOptionApplies)
{
    const QRegularExpression minutes =
        makeRegularExpression(QStringLiteral("minutes?"), QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(minutes.match(QStringLiteral("MINUTES")).hasMatch());
}

TEST(RegularExpression, PatternThatDoesNotCompileThrows)
{
    // The group opened before \d+ is never closed, so compiling the pattern fails.
    EXPECT_THROW(makeRegularExpression(QStringLiteral("(\\d+")), RegularExpressionError);
}
