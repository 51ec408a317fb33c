/*
 * Checks the path from an AI reply to an insight. validateInsightQuality either rejects a reply
 * with a single message or accepts it with warnings. handleSonnetResult turns an accepted reply
 * into a StructuredInsight. fingerprintKey and sameDataKey reduce an insight to text keys, which
 * collectTypeResult records in an InsightRunState to drop repeats while counting down the
 * outstanding answers. Validation cases start from a reply that passes cleanly and change one
 * field, so each expected message is tied to that one change.
 */
#include "insights/InsightValidation.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace tamlo;

using Response = SupabaseAIService::SonnetInsightResponse;

namespace {

// A reply that passes without a warning.
Response goodReply()
{
    // Every field is inside its limits: a five-word header, a what of 60 and a how of 90
    // characters, and an action of 42 characters that includes an outcome indicator.
    Response r;
    r.header = QStringLiteral("Mornings are your deep-work window");
    r.what = QString(60, u'w');
    r.how = QString(90, u'h');
    r.action = QStringLiteral("Block 9-11 tomorrow to reclaim 40 minutes");
    r.fingerprint = {QStringLiteral("time_of_day"), QStringLiteral("deep_minutes"), QStringLiteral("week")};
    return r;
}

// count distinct tokens joined by single spaces, for exact word counts.
QString words(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("w%1").arg(i);
    return list.join(u' ');
}

// Fixed headline and action, so callers vary only the texts, fingerprint and main subject that the
// keys are built from.
StructuredInsight draftInsight(const QString &what, const QString &how = {},
                               std::optional<InsightFingerprint> fingerprint = std::nullopt,
                               std::optional<QString> primaryEntity = std::nullopt)
{
    StructuredInsight i;
    i.id = QUuid::createUuid();
    i.headline = QStringLiteral("Headline");
    i.what = what;
    i.how = how;
    i.action = QStringLiteral("act");
    i.pattern = DetectedPattern::fromAiReply();
    i.fingerprint = std::move(fingerprint);
    i.primaryEntity = std::move(primaryEntity);
    return i;
}

// A fingerprint that varies only in its pattern type.
InsightFingerprint fp(const QString &patternType)
{
    return {patternType, QStringLiteral("deep_minutes"), QStringLiteral("week")};
}

} // namespace

// --- Validation

TEST(InsightValidation, RejectionRulesInOrder)
{
    // Each case breaks one field of the good reply, and the result must be invalid with that
    // rejection as its only message. The blank how includes U+2028, which counts as whitespace.
    const struct
    {
        const char *name;
        std::function<void(Response &)> change;
        const char *message;
    } cases[] = {
        {"blank header", [](Response &r) { r.header = QStringLiteral("  \n"); }, "Header is empty"},
        {"empty what and how",
         [](Response &r) {
             // Both are emptied, yet only the WHAT message appears, so checking stops at the first
             // rejection.
             r.what.clear();
             r.how.clear();
         },
         "WHAT is empty"},
        {"blank how", [](Response &r) { r.how = QStringLiteral("\t \u2028"); }, "HOW is empty"},
        {"empty action", [](Response &r) { r.action = QStringLiteral(" "); }, "ACTION is empty"},
        {"empty time scope", [](Response &r) { r.fingerprint.timeScope.clear(); }, "Fingerprint structure invalid"},
        {"fingerprint field over 50", [](Response &r) { r.fingerprint.patternType = QString(51, u'p'); },
         "Fingerprint structure invalid"},
    };
    for (const auto &c : cases) {
        Response r = goodReply();
        c.change(r);
        const InsightValidationResult result = validateInsightQuality(r);
        EXPECT_FALSE(result.isValid) << c.name;
        EXPECT_EQ(result.messages, QStringList{QString::fromUtf8(c.message)}) << c.name;
    }
    // A missing main subject is neither rejected nor warned about.
    Response noEntity = goodReply();
    noEntity.primaryEntity.reset();
    EXPECT_EQ(validateInsightQuality(noEntity).isValid, true);
    EXPECT_TRUE(validateInsightQuality(noEntity).messages.isEmpty());
}

TEST(InsightValidation, WarningsAtTheirBoundaries)
{
    const QString laptop = QStringLiteral("👩‍💻"); // one character of several code points
    // Header words are counted by splitting on single spaces and skipping empty pieces: doubled
    // spaces add no words, and tabs do not split, so 12 tab-joined words count as one. What needs
    // 50 characters and how needs 80, counted as grapheme clusters, so 49 letters plus one
    // multi-code-point emoji pass. An action needs 15 to 100 characters and an outcome indicator,
    // which may sit inside a longer word or be a plus sign.
    const struct
    {
        const char *name;
        std::function<void(Response &)> change;
        QStringList warnings;
    } cases[] = {
        {"8 words", [](Response &r) { r.header = words(8); }, {}},
        {"9 words", [](Response &r) { r.header = words(9); }, {QStringLiteral("⚠️ Header too long (9 words)")}},
        {"double blanks make no word",
         [](Response &r) { r.header = words(8).replace(u' ', QStringLiteral("  ")); },
         {}},
        {"tabs do not separate", [](Response &r) { r.header = words(12).replace(u' ', u'\t'); }, {}},
        {"what of 50", [](Response &r) { r.what = QString(50, u'w'); }, {}},
        {"what of 49",
         [](Response &r) { r.what = QString(49, u'w'); },
         {QStringLiteral("⚠️ WHAT short (49 chars)")}},
        {"what counted in characters", [&laptop](Response &r) { r.what = QString(49, u'w') + laptop; }, {}},
        {"how of 80", [](Response &r) { r.how = QString(80, u'h'); }, {}},
        {"how of 79", [](Response &r) { r.how = QString(79, u'h'); }, {QStringLiteral("⚠️ HOW short (79 chars)")}},
        {"action of 14",
         [](Response &r) { r.action = QStringLiteral("save 10 min ok"); },
         {QStringLiteral("⚠️ ACTION too short (14 chars)")}},
        {"action of 15", [](Response &r) { r.action = QStringLiteral("save 10 mins ok"); }, {}},
        {"action of 100", [](Response &r) { r.action = QStringLiteral("save ") + QString(95, u'a'); }, {}},
        {"action of 101",
         [](Response &r) { r.action = QStringLiteral("save ") + QString(96, u'a'); },
         {QStringLiteral("⚠️ ACTION too long (101 chars)")}},
        {"no outcome word",
         [](Response &r) { r.action = QStringLiteral("Move the writing block to the morning"); },
         {QStringLiteral("⚠️ ACTION missing outcome indicator")}},
        {"outcome inside a word", [](Response &r) { r.action = QStringLiteral("Execute the plan tomorrow"); }, {}},
        {"a plus sign", [](Response &r) { r.action = QStringLiteral("Morning blocks: +2 a day"); }, {}},
        {"what and how differ in case only",
         [](Response &r) {
             // The how is the lowercased what plus a space, 70 characters in all. It warns for
             // length, and the similarity check ignores case and the trailing blank, giving 100%,
             // reported after the length warning.
             r.what = QStringLiteral("Your Deep Focus Peaks Before Noon On Most Weekdays This Month Clearly");
             r.how = r.what.toLower() + QStringLiteral(" ") + QString();
         },
         {QStringLiteral("⚠️ HOW short (70 chars)"), QStringLiteral("⚠️ WHAT/HOW too similar (100%)")}},
    };
    for (const auto &c : cases) {
        Response r = goodReply();
        c.change(r);
        const InsightValidationResult result = validateInsightQuality(r);
        EXPECT_TRUE(result.isValid) << c.name;
        EXPECT_EQ(result.messages, c.warnings) << c.name;
    }
}

TEST(InsightValidation, TextSimilarity)
{
    // Similarity is shared distinct words over all distinct words, compared without regard to
    // case.
    EXPECT_DOUBLE_EQ(textSimilarity(QStringLiteral("Deep Focus"), QStringLiteral("deep focus")), 1.0);
    // 7 shared of 10 distinct words: exactly 0.7, which raises nothing.
    const QString a = QStringLiteral("a b c d e f g h");
    const QString b = QStringLiteral("a b c d e f g i j");
    EXPECT_DOUBLE_EQ(textSimilarity(a, b), 0.7);
    Response r = goodReply();
    r.what = a;
    r.how = b;
    // At exactly 0.7 no similarity warning is raised, so the limit is strictly above that value.
    EXPECT_FALSE(validateInsightQuality(r).messages.join(u'|').contains(QStringLiteral("too similar")));
    // An empty or blank side gives 0.
    EXPECT_EQ(textSimilarity(QStringLiteral("focus"), QString()), 0.0);
    EXPECT_EQ(textSimilarity(QStringLiteral("focus"), QStringLiteral("   ")), 0.0);
    // The words are "focus," and "now" against "focus" and "now": one shared word out of three
    // distinct ones.
    EXPECT_DOUBLE_EQ(textSimilarity(QStringLiteral("focus, now"), QStringLiteral("focus now")), 1.0 / 3.0)
        << "punctuation stays part of a word";
}

TEST(InsightValidation, AnAcceptedReplyBecomesAnInsightAsReceived)
{
    Response r = goodReply();
    // Padding is kept, since the accepted insight copies the texts exactly as received.
    r.header = QStringLiteral("  Mornings win  ");
    r.what = QStringLiteral(" short what ");
    r.primaryEntity = QStringLiteral("Cursor");
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());
    // Warnings do not stop it: the short what still yields an insight stamped with the given time.
    const auto made = handleSonnetResult(r, now);
    ASSERT_TRUE(made.has_value()) << "warnings do not reject";
    EXPECT_FALSE(made->id.isNull());
    EXPECT_EQ(made->headline, r.header);
    EXPECT_EQ(made->what, r.what);
    EXPECT_EQ(made->how, r.how);
    EXPECT_EQ(made->action, r.action);
    EXPECT_EQ(made->timestamp, now);
    EXPECT_EQ(made->fingerprint, r.fingerprint);
    EXPECT_EQ(made->primaryEntity, QStringLiteral("Cursor"));
    // The pattern is the AI-reply placeholder.
    EXPECT_EQ(made->pattern.type, DetectedPattern::PatternType::comprehensive);
    EXPECT_EQ(made->pattern.priority, 10);
    // Each call makes a new id, even for the same reply.
    EXPECT_NE(handleSonnetResult(r, now)->id, made->id);

    Response rejected = goodReply();
    rejected.action.clear();
    EXPECT_FALSE(handleSonnetResult(rejected, now).has_value());
    // An error result in place of a reply also gives nothing.
    EXPECT_FALSE(handleSonnetResult(SupabaseAIError::serverError(503), now).has_value());
}

// --- Keys

TEST(InsightKeys, FingerprintKey)
{
    // The key joins pattern type, metric, scope and main subject with underscores, and each
    // missing part becomes "unknown". Letter case is kept, and an empty subject leaves the last
    // part empty.
    EXPECT_EQ(fingerprintKey(draftInsight(QStringLiteral("x"))), QStringLiteral("unknown_unknown_unknown_unknown"));
    EXPECT_EQ(
        fingerprintKey(draftInsight(QStringLiteral("x"), {}, fp(QStringLiteral("Time")), QStringLiteral("Cursor"))),
        QStringLiteral("Time_deep_minutes_week_Cursor"));
    EXPECT_EQ(fingerprintKey(draftInsight(QStringLiteral("x"), {}, fp(QStringLiteral("time")), QString())),
              QStringLiteral("time_deep_minutes_week_"));
}

TEST(InsightKeys, SameDataKey)
{
    // The key comes from counts found in what and how together. It is either a morning/afternoon
    // pair, a pair of day counts ordered by day name, or a pair of place counts ordered by place
    // name, lowercased with spaces turned into underscores. A lone day figure next to a complete
    // pair is ignored. A single figure without a partner, figures of different kinds, a count too
    // large to read, or no figures at all give the empty key.
    const struct
    {
        const char *what;
        const char *how;
        const char *key;
    } cases[] = {
        {"You had 3 deep sessions in the morning.", "Only 1 session after lunch.", "morning_afternoon_3_1"},
        {"Morning sessions: 4 this week", "afternoon: 2", "morning_afternoon_4_2"},
        {"5 blocks before noon", "2 times in the evening", "morning_afternoon_5_2"},
        {"Tuesday: 2 deep blocks", "Monday: 5 deep blocks", "day_comparison_monday_5_tuesday_2"},
        {"Monday: 3", "monday 1", "day_comparison_monday_3_monday_1"},
        {"Home: 4 sessions", "coffee shop: 2 sessions", "location_comparison_coffee_shop_2_home_4"},
        {"CoffeeShop 2", "Library: 1", "location_comparison_coffeeshop_2_library_1"},
        {"Café: 3", "office: 1", "location_comparison_café_3_office_1"},
        {"Monday: 5 and 3 sessions in the morning", "2 sessions in the afternoon", "morning_afternoon_3_2"},
        {"Monday: 5 and Home: 2", "office: 1", "location_comparison_home_2_office_1"},
        {"Monday: 5", "nothing else", ""},
        {"3 sessions in the morning", "Home: 2", ""},
        {"99999999999999999999 sessions in the morning.", "1 session in the afternoon", ""},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sameDataKey(draftInsight(QString::fromUtf8(c.what), QString::fromUtf8(c.how))),
                  QString::fromUtf8(c.key))
            << c.what << " / " << c.how;
    }
}

// --- Collection

TEST(InsightCollection, RepeatsWithinARunAreDropped)
{
    const InsightFingerprint morningFp = fp(QStringLiteral("morning"));
    const InsightFingerprint dayFp = fp(QStringLiteral("days"));
    // A second insight is dropped when its fingerprint key or its same-data key has already been
    // seen. An empty same-data key is not treated as a repeat, so two fingerprinted insights with
    // no figures are both kept. Two insights without fingerprint or subject share the all-unknown
    // fingerprint key.
    const struct
    {
        const char *name;
        StructuredInsight first;
        StructuredInsight second;
        int accepted;
    } cases[] = {
        {"same figures, other fingerprint",
         draftInsight(QStringLiteral("Monday: 5"), QStringLiteral("Tuesday: 2"), morningFp),
         draftInsight(QStringLiteral("Tuesday: 2 then"), QStringLiteral("monday: 5"), dayFp), 1},
        {"same fingerprint, new figures",
         draftInsight(QStringLiteral("Monday: 5"), QStringLiteral("Tuesday: 2"), morningFp),
         draftInsight(QStringLiteral("Home: 4"), QStringLiteral("office: 1"), morningFp), 1},
        {"other fingerprints, no figures", draftInsight(QStringLiteral("a"), {}, morningFp),
         draftInsight(QStringLiteral("b"), {}, dayFp), 2},
        {"no fingerprints and no entity", draftInsight(QStringLiteral("a")), draftInsight(QStringLiteral("b")), 1},
    };
    for (const auto &c : cases) {
        InsightRunState run;
        // Two answers are expected, and each call counts one down whether or not its insight is
        // kept.
        run.outstanding = 2;
        collectTypeResult(QStringLiteral("app_sabotage"), c.first, run);
        collectTypeResult(QStringLiteral("time_window"), c.second, run);
        EXPECT_EQ(run.accepted.size(), c.accepted) << c.name;
        EXPECT_EQ(run.accepted.first().id, c.first.id) << c.name;
        // Fingerprint keys are recorded only for accepted insights.
        EXPECT_EQ(run.seenFingerprintKeys.size(), c.accepted) << c.name;
        EXPECT_EQ(run.outstanding, 0) << c.name;
    }
}

TEST(InsightCollection, LateAndMissingAnswersLeaveTheRunOnce)
{
    InsightRunState run;
    run.outstanding = 3;
    // A missing answer still counts down.
    collectTypeResult(QStringLiteral("app_sabotage"), std::nullopt, run);
    EXPECT_EQ(run.outstanding, 2);
    collectTypeResult(QStringLiteral("time_window"),
                      draftInsight(QStringLiteral("Monday: 5"), QStringLiteral("Friday: 1")), run);
    // The accepted insight's same-data key is recorded; its fingerprint key is the all-unknown
    // one.
    EXPECT_EQ(run.seenSameDataKeys, QSet<QString>{QStringLiteral("day_comparison_friday_1_monday_5")});
    // Once the run has timed out, a late answer counts down but is neither accepted nor recorded.
    run.timedOut = true;
    collectTypeResult(QStringLiteral("location"), draftInsight(QStringLiteral("new"), {}, fp(QStringLiteral("late"))),
                      run);
    EXPECT_EQ(run.outstanding, 0);
    EXPECT_EQ(run.accepted.size(), 1);
    EXPECT_EQ(run.seenFingerprintKeys.size(), 1) << "a dropped draftInsight adds no key";
}
