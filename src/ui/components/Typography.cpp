#include "ui/components/Typography.h"

#include "platform/Log.h"

#include <QFontDatabase>
#include <QStringList>

namespace tamlo {

const std::array<TypeStyle, 18> &typeScale()
{
    using W = FontWeight;
    using D = FontDesign;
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
    QFont result(design == FontDesign::monospaced ? monospacedFamily()
                 : design == FontDesign::rounded  ? roundedFamily()
                                                  : interFamily());
    if (design == FontDesign::monospaced)
        result.setStyleHint(QFont::Monospace);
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
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

QFont systemFont(const TypeStyle &style)
{
    return systemFont(style.size, style.weight, style.design);
}

QFont tracked(QFont font, double tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

bool registerBundledFonts()
{
    static const bool registered = [] {
        const QStringList files{
            QStringLiteral(":/fonts/Inter-Regular.otf"),          QStringLiteral(":/fonts/Inter-Medium.otf"),
            QStringLiteral(":/fonts/Inter-SemiBold.otf"),         QStringLiteral(":/fonts/Inter-Bold.otf"),
            QStringLiteral(":/fonts/JetBrainsMono-Regular.ttf"),  QStringLiteral(":/fonts/JetBrainsMono-Medium.ttf"),
            QStringLiteral(":/fonts/JetBrainsMono-SemiBold.ttf"), QStringLiteral(":/fonts/Quicksand-Medium.ttf"),
            QStringLiteral(":/fonts/Quicksand-Bold.ttf"),         QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"),
        };
        bool all = true;
        for (const QString &file : files) {
            if (QFontDatabase::addApplicationFont(file) < 0) {
                TAMLO_DEBUG(QStringLiteral("Could not load the bundled font %1").arg(file));
                all = false;
            }
        }
        return all;
    }();
    return registered;
}

} // namespace tamlo
