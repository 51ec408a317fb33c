/*
 * Checks that canonicalUuid renders a hyphenated UUID in upper case and that parseUuid rejects
 * every other form tried: braces, a leading space, no hyphens, a path, a non-hex character, a
 * wrong separator, or an empty string.
 */
#include "platform/Uuid.h"

#include <gtest/gtest.h>

using namespace tamlo;

TEST(Uuid, OnlyTheHyphenatedFormIsAcceptedAndRenderedUpperCase)
{
    const auto lower = canonicalUuid(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    ASSERT_TRUE(lower);
    EXPECT_EQ(*lower, QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));

    for (const char *bad : {"", "{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}", " e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
                            "e6a95820eb493472f23c45ebec762c58", "../../etc/passwd-aaaaaaaaaaaaaaaaaaaaaa",
                            "e621e1f8-c36c-495a-93fc-0c247a3e6e5g", "e621e1f8-c36c-495a-93fc_0c247a3e6e5f"}) {
        EXPECT_FALSE(parseUuid(QString::fromLatin1(bad))) << bad;
    }
}
