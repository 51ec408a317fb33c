// The launch sync's merge of 2,000 local and 1,000 cloud sessions, and the row
// conversion of 1,000 rows. Goal: each under 5 ms. The JSON reading and writing
// around the conversion are measured too.
#include "store/SessionMerge.h"
#include "sync/FocusSessionDTO.h"

#include "BenchSessions.h"
#include "FakeClock.h"

#include "platform/Uuid.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <vector>

using namespace tamlo;
using tamlo::bench::heavySession;

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());
const QUuid kUser = QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));

// 2,000 local sessions over 65 days; 1,000 cloud sessions, half of them copies of
// local ones (every other one newer), half only in the cloud.
void BM_MergeSessions(benchmark::State &state)
{
    std::vector<FocusSession> local, cloud;
    for (int i = 0; i < 2000; ++i)
        local.push_back(heavySession(kNow.addSecs(-qint64(i) * 2800), i));
    for (int i = 0; i < 500; ++i) {
        FocusSession copy = local[size_t(i) * 4];
        copy.lastSyncedAt = copy.lastSyncedAt->addSecs(i % 2 ? 60 : -60);
        cloud.push_back(copy);
        cloud.push_back(heavySession(kNow.addSecs(-qint64(i) * 5000 - 1400), i));
    }
    for (auto _ : state) {
        auto merged = mergeSessions(local, cloud, kNow);
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(BM_MergeSessions)->Unit(benchmark::kMillisecond);

std::vector<FocusSessionDTO> makeRows(const test::FakeClock &clock)
{
    std::vector<FocusSessionDTO> rows;
    for (int i = 0; i < 1000; ++i)
        rows.push_back(FocusSessionDTO::fromFocusSession(heavySession(kNow.addSecs(-qint64(i) * 5000), i), kUser,
                                                         QStringLiteral("DEVICE"), clock));
    return rows;
}

// The row conversion itself: 1,000 fetched rows to session records.
void BM_RowsToSessions(benchmark::State &state)
{
    test::FakeClock clock(kNow);
    const std::vector<FocusSessionDTO> rows = makeRows(clock);
    for (auto _ : state) {
        QList<FocusSession> sessions;
        sessions.reserve(qsizetype(rows.size()));
        for (const FocusSessionDTO &row : rows)
            sessions.append(row.toFocusSession());
        benchmark::DoNotOptimize(sessions);
    }
}
BENCHMARK(BM_RowsToSessions)->Unit(benchmark::kMillisecond);

// And the other way: 1,000 records to upload rows.
void BM_SessionsToRowConversion(benchmark::State &state)
{
    test::FakeClock clock(kNow);
    std::vector<FocusSession> sessions;
    for (int i = 0; i < 1000; ++i)
        sessions.push_back(heavySession(kNow.addSecs(-qint64(i) * 5000), i));
    for (auto _ : state) {
        std::vector<FocusSessionDTO> rows;
        rows.reserve(sessions.size());
        for (const FocusSession &session : sessions)
            rows.push_back(FocusSessionDTO::fromFocusSession(session, kUser, QStringLiteral("DEVICE"), clock));
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_SessionsToRowConversion)->Unit(benchmark::kMillisecond);

// The body of a fetch's reply: 1,000 rows in the backend's JSON form.
QByteArray replyBody()
{
    test::FakeClock clock(kNow);
    QJsonArray rows;
    for (const FocusSessionDTO &row : makeRows(clock))
        rows.append(row.toJson(DateCoding::backend));
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

// A fetch's whole reply: 1,000 rows, from the JSON body to session records.
void BM_FetchedRowsToSessions(benchmark::State &state)
{
    const QByteArray body = replyBody();
    // As the reply arrives: one document parsed, then every row read and converted.
    for (auto _ : state) {
        const QJsonArray reply = QJsonDocument::fromJson(body).array();
        QList<FocusSession> sessions;
        sessions.reserve(reply.size());
        for (const QJsonValue &row : reply)
            sessions.append(FocusSessionDTO::fromJson(row.toObject(), DateCoding::backend).toFocusSession());
        benchmark::DoNotOptimize(sessions);
    }
}
BENCHMARK(BM_FetchedRowsToSessions)->Unit(benchmark::kMillisecond);

// Of that, the JSON parse of the reply alone.
void BM_ParseReply(benchmark::State &state)
{
    const QByteArray body = replyBody();
    for (auto _ : state) {
        const QJsonArray reply = QJsonDocument::fromJson(body).array();
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_ParseReply)->Unit(benchmark::kMillisecond);

// 1,000 records to upload rows in their JSON form.
void BM_SessionsToRows(benchmark::State &state)
{
    test::FakeClock clock(kNow);
    std::vector<FocusSession> sessions;
    for (int i = 0; i < 1000; ++i)
        sessions.push_back(heavySession(kNow.addSecs(-qint64(i) * 5000), i));
    for (auto _ : state) {
        QJsonArray rows;
        for (const FocusSession &session : sessions)
            rows.append(FocusSessionDTO::fromFocusSession(session, kUser, QStringLiteral("DEVICE"), clock)
                            .toJson(DateCoding::backend));
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_SessionsToRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
