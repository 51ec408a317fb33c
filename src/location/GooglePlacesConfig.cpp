/*
 * Finds the place-search key by trying the bundle's Info.json value, then the key line of the
 * bundled Secrets.xcconfig, then the environment, and returns the first usable one. Both bundle
 * sources use the same placeholder test, and the Info.json source also rejects the unexpanded
 * build-variable reference; the environment value is only checked for being empty. Each source
 * returns nullopt instead of failing, so an unreadable file just moves the search on to the next
 * source.
 */
#include "location/GooglePlacesConfig.h"

#include "platform/BundleInfo.h"
#include "platform/Log.h"

#include <QFile>
#include <QStringDecoder>

namespace tamlo {

namespace {

const QString kKeyName = QStringLiteral("GOOGLE_PLACES_API_KEY");

// An empty value, a leading '<' as in "<your key>", or "PASTE" anywhere in the text marks a value
// that was left unfilled.
bool isPlaceholder(const QString &value)
{
    return value.isEmpty() || value.startsWith(QLatin1Char('<')) || value.contains(QLatin1String("PASTE"));
}

std::optional<QString> fromInfo(const BundleInfo &bundle)
{
    const std::optional<QString> raw = bundle.string(kKeyName);
    if (!raw)
        return std::nullopt;
    const QString value = raw->trimmed();
    // A build that did not substitute the variable leaves its reference behind.
    if (isPlaceholder(value) || value == QLatin1String("$(GOOGLE_PLACES_API_KEY)"))
        return std::nullopt;
    return value;
}

std::optional<QString> fromSecretsFile(const BundleInfo &bundle)
{
    const std::optional<QString> path = bundle.resourcePath(QStringLiteral("Secrets.xcconfig"));
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    // UTF-8 unless a byte-order mark says otherwise.
    const auto encoding = QStringConverter::encodingForData(data).value_or(QStringConverter::Utf8);
    QStringDecoder decoder(encoding);
    const QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;

    // The match needs exactly one space on each side of '='. The first such line wins, and its
    // value runs to the end of that line or of the file, trimmed so that a trailing '\r' is
    // removed too.
    const QString marker = kKeyName + QStringLiteral(" = ");
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + marker.size();
    qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0)
        end = text.size();
    const QString value = text.mid(start, end - start).trimmed();
    if (isPlaceholder(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QString> GooglePlacesConfig::apiKey()
{
    std::optional<QString> environment;
    // An unset variable stays absent; a set but empty one reaches the overload and is passed over
    // there.
    if (qEnvironmentVariableIsSet("GOOGLE_PLACES_API_KEY"))
        environment = qEnvironmentVariable("GOOGLE_PLACES_API_KEY");
    return apiKey(BundleInfo::main(), environment);
}

std::optional<QString> GooglePlacesConfig::apiKey(const BundleInfo &bundle,
                                                  const std::optional<QString> &environmentValue)
{
    if (auto key = fromInfo(bundle)) {
        TAMLO_DEBUG(QStringLiteral("Place-search key found in Info.json"));
        return key;
    }
    if (auto key = fromSecretsFile(bundle)) {
        TAMLO_DEBUG(QStringLiteral("Place-search key found in Secrets.xcconfig"));
        return key;
    }
    if (environmentValue && !environmentValue->isEmpty()) {
        TAMLO_DEBUG(QStringLiteral("Place-search key found in the environment"));
        return environmentValue;
    }
    TAMLO_DEBUG(QStringLiteral("No place-search key configured"));
    return std::nullopt;
}

} // namespace tamlo
