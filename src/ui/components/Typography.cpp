/*
 * Builds the app's fonts from a size, weight and design. It also supplies a fixed type scale and
 * registers bundled font files for families the system lacks. systemFont picks a family by design,
 * rounds the size to whole pixels and maps the weight. registerBundledFonts uses facesToRegister
 * to skip families that are already installed, then loads the remaining resources into the font
 * database once per process.
 */
#include "ui/components/Typography.h"

#include "platform/Log.h"

#include <QFontDatabase>
#include <QResource>
#include <QStringList>

namespace tamlo {

const std::array<TypeStyle, 18> &typeScale()
{
    using W = FontWeight;
    using D = FontDesign;
    // A function-local static, built once and returned by reference.
    static const std::array<TypeStyle, 18> scale{{
        {28, W::bold, D::standard},
        {24, W::semibold, D::standard},
        {22, W::semibold, D::standard},
        {20, W::semibold, D::standard},
        {18, W::semibold, D::standard},
        {16, W::regular, D::standard},
        {14, W::regular, D::standard},
        {14, W::medium, D::standard},
        {14, W::semibold, D::standard},
        {12, W::regular, D::standard},
        {12, W::medium, D::standard},
        {12, W::semibold, D::standard},
        {11, W::regular, D::standard},
        {11, W::medium, D::standard},
        {14, W::regular, D::monospaced},
        {12, W::regular, D::monospaced},
        {20, W::medium, D::monospaced},
        {36, W::semibold, D::monospaced},
    }};
    return scale;
}

QString interFamily()
{
    return QStringLiteral("Inter");
}

QString monospacedFamily()
{
    return QStringLiteral("JetBrains Mono");
}

QString roundedFamily()
{
    return QStringLiteral("Quicksand");
}

QString symbolFamily()
{
    return QStringLiteral("Material Icons");
}

QFont systemFont(double size, FontWeight weight, FontDesign design)
{
    // Any design other than monospaced or rounded falls back to the standard family.
    QFont result(design == FontDesign::monospaced ? monospacedFamily()
                 : design == FontDesign::rounded  ? roundedFamily()
                                                  : interFamily());
    if (design == FontDesign::monospaced)
        result.setStyleHint(QFont::Monospace);
    // The size is rounded to whole pixels with a floor of 1, so 11.6 becomes 12 and 0.3 becomes 1.
    result.setPixelSize(qMax(1, qRound(size)));
    switch (weight) {
    case FontWeight::regular:
        result.setWeight(QFont::Normal);
        break;
    case FontWeight::medium:
        result.setWeight(QFont::Medium);
        break;
    case FontWeight::semibold:
        // The rounded face has no semibold; its bold stands in.
        result.setWeight(design == FontDesign::rounded ? QFont::Bold : QFont::DemiBold);
        break;
    case FontWeight::bold:
        result.setWeight(QFont::Bold);
        break;
    }
    // Hinting is turned off, so glyphs keep their designed shapes at these pixel sizes.
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

QFont systemFont(const TypeStyle &style)
{
    return systemFont(style.size, style.weight, style.design);
}

QFont tracked(QFont font, double tracking)
{
    // Absolute spacing adds this many pixels between letters, on top of the font's normal spacing.
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

const std::vector<BundledFace> &bundledFaces()
{
    // The list is built by an immediately invoked lambda the first time, then shared.
    static const std::vector<BundledFace> faces = [] {
        const auto face = [](const QString &family, const char *file) {
            return BundledFace{family, QStringLiteral(":/fonts/") + QLatin1StringView(file)};
        };
        return std::vector<BundledFace>{
            face(interFamily(), "Inter-Regular.otf"),
            face(interFamily(), "Inter-Medium.otf"),
            face(interFamily(), "Inter-SemiBold.otf"),
            face(interFamily(), "Inter-Bold.otf"),
            face(monospacedFamily(), "JetBrainsMono-Regular.ttf"),
            face(monospacedFamily(), "JetBrainsMono-Medium.ttf"),
            face(monospacedFamily(), "JetBrainsMono-SemiBold.ttf"),
            face(roundedFamily(), "Quicksand-Medium.ttf"),
            face(roundedFamily(), "Quicksand-Bold.ttf"),
            face(symbolFamily(), "MaterialIcons-Regular.ttf"),
        };
    }();
    return faces;
}

std::vector<BundledFace> facesToRegister(const QStringList &systemFamilies)
{
    std::vector<BundledFace> missing;
    for (const BundledFace &face : bundledFaces()) {
        // The match is by family name, ignoring case. A family present on the system skips all its
        // bundled files, even weights the system may lack.
        if (!systemFamilies.contains(face.family, Qt::CaseInsensitive))
            missing.push_back(face);
    }
    return missing;
}

bool registerBundledFonts()
{
    // The static runs the registration once. Later calls return the first result and do not retry
    // failed faces.
    static const bool registered = [] {
        bool all = true;
        for (const BundledFace &face : facesToRegister(QFontDatabase::families())) {
            // The resources are stored uncompressed: the font database reads the face
            // where the program's file holds it.
            const QResource resource(face.file);
            // fromRawData wraps the resource's memory without copying it. A compressed resource is
            // unpacked into a new array instead.
            const QByteArray data =
                resource.compressionAlgorithm() == QResource::NoCompression
                    ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size())
                    : resource.uncompressedData();
            // A failed face is logged and skipped, and the loop goes on with the rest. The result
            // is false if any face failed, and true when none needed registering.
            if (data.isEmpty() || QFontDatabase::addApplicationFontFromData(data) < 0) {
                TAMLO_DEBUG(QStringLiteral("Could not load the bundled font %1").arg(face.file));
                all = false;
            }
        }
        return all;
    }();
    return registered;
}

} // namespace tamlo
