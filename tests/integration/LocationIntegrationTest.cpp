// The place pipeline of the real program against stand-ins for its two services:
// GeoClue2 on a private system bus (tests/support/geoclue_double.py), which grants
// access, reports fixes and refuses a Start that overlaps a pending Stop, and a
// Nominatim double on 127.0.0.1 that names the spot a café. Nobody signs in and no
// view is opened: the place must reach the session all the same.
#include "IntegrationFixture.h"

#include "HttpTestServer.h"
#include "engine/FocusSession.h"
#include "location/LocationCacheStore.h"
#include "location/OpenStreetMapClient.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <csignal>

using namespace tamlo;
using namespace tamlo::test;

namespace {

using LocationIntegrationTest = IntegrationTest;

const QString kCafe = QStringLiteral("Harbour Coffee");

QJsonObject cafeReply()
{
    return {{"name", kCafe},
            {"lat", "52.5200000"},
            {"lon", "13.4050000"},
            {"address", QJsonObject{{"amenity", kCafe}, {"road", "Kaistraße"}, {"city", "Berlin"}}}};
}

} // namespace

TEST_F(LocationIntegrationTest, AFixGrantedByGeoClueBecomesThePlaceOfTheSavedSession)
{
    HttpTestServer nominatim([](const HttpRequest &request) {
        if (request.path == "/reverse")
            return HttpResponse::json(200, cafeReply());
        return HttpResponse::json(200, QJsonArray{});
    });
    ASSERT_TRUE(nominatim.listen());
    {
        QSettings settings(home.path() + "/config/Tamlo/Tamlo.conf", QSettings::IniFormat);
        settings.setValue(QString::fromLatin1(OpenStreetMapClient::kServiceUrlKey), nominatim.baseUrl().toString());
    }
    if (const std::optional<QString> problem = systemBus.start("geoclue_double.py", {"52.52", "13.405"}))
        return desktopMissing(*problem);

    openWindow("alpha");
    RunningProgram tamlo(environment());
    ASSERT_TRUE(tamlo.started());
    ASSERT_TRUE(tamlo.waitFor(kLaunched)) << tamlo.output().toStdString();

    // GeoClue and its agent know the program by its installed desktop entry.
    ASSERT_TRUE(systemBus.waitForLine("desktop-id ")) << systemBus.lines().join('\n').toStdString();
    const QString desktopId = systemBus.lines().filter(QRegularExpression("^desktop-id ")).first().mid(11);
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/data/applications/" + desktopId + ".desktop"))
        << desktopId.toStdString();

    // The grant's fix is categorized through the geocoder and kept for the day.
    const QString cache = productFolder() + "/" + LocationCacheStore::kFileName;
    ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(cache) || !tamlo.isRunning(); }, 60000))
        << systemBus.lines().join('\n').toStdString() << tamlo.output().toStdString();
    ASSERT_TRUE(tamlo.isRunning()) << tamlo.output().toStdString();

    // A session starts, which clears the place it starts with; the stay that
    // GeoClue reports meanwhile names it again, and the saved session carries it.
    ASSERT_TRUE(activate("alpha"));
    work(10000);
    systemBus.send("dwell");
    ASSERT_TRUE(systemBus.waitForLine("dwell sent"));
    work(60000);
    EXPECT_EQ(tamlo.stop(SIGTERM), 0) << tamlo.output().toStdString();
    EXPECT_TRUE(tamlo.output().contains("✅ [Persistence] Saved 1 sessions locally")) << tamlo.output().toStdString();
    const auto sessions = readSessions(sessionFile());
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->size(), 1u);
    EXPECT_EQ(sessions->front().finalCategory, "cafe");
    EXPECT_EQ(sessions->front().location, kCafe);

    // The capture never asked GeoClue to start a client it was still stopping.
    EXPECT_TRUE(systemBus.lines().filter(QRegularExpression("^overlap ")).isEmpty())
        << systemBus.lines().join('\n').toStdString();
    EXPECT_FALSE(systemBus.lines().filter(QRegularExpression("^start ")).isEmpty());
}
