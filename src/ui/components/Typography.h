#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace tamlo {

// Views name fonts by size and weight ("12 medium"); sizes are logical pixels.
enum class FontWeight { regular, medium, semibold, bold };

// The default design is Inter; monospaced is JetBrains Mono, so running times do
// not jitter; rounded is Quicksand (medium, and bold for semibold and bold).
enum class FontDesign { standard, monospaced, rounded };

struct TypeStyle
{
    double size = 12;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::standard;

    friend bool operator==(const TypeStyle &, const TypeStyle &) = default;
};

// The shared type scale every view names, largest first.
const std::array<TypeStyle, 18> &typeScale();

// A font of the scale, or made on the spot at another size (the 9 and 32 point
// texts of the score gauge).
QFont systemFont(double size, FontWeight weight = FontWeight::regular, FontDesign design = FontDesign::standard);
QFont systemFont(const TypeStyle &style);

// The font with extra letter spacing, as upper-case captions use it.
QFont tracked(QFont font, double tracking);

// Family names of the bundled faces.
QString interFamily();
QString monospacedFamily();
QString roundedFamily();
QString symbolFamily();

// The bundled faces: each resource file (":/fonts/...") with its family.
struct BundledFace
{
    QString family;
    QString file;
};
const std::vector<BundledFace> &bundledFaces();

// The faces to register when the desktop has these families: those of the families
// it lacks. Its own faces of a family it has are drawn as they are.
std::vector<BundledFace> facesToRegister(const QStringList &systemFamilies);

// Makes every bundled family available to the application's font database,
// registering only the faces of families the desktop lacks. The faces are read in
// place from the program's resources, never copied. Safe to call more than once;
// true when every family is available.
bool registerBundledFonts();

} // namespace tamlo
