#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamlo {

// The application in front, as the desktop knows it. Only identity is read: the
// application's identifier and name, never a window title or contents.
struct FrontmostApp
{
    // The application's identifier (on Linux its desktop-entry id, translated to the
    // common identifier for well-known applications); nothing when it has none.
    std::optional<QString> bundleIdentifier;
    // The application's display name; nothing when it has none.
    std::optional<QString> localizedName;
    // The process; 0 when unknown.
    qint64 processId = 0;
    // On Linux the categories its desktop entry names (freedesktop main and additional
    // categories, "Utility", "TextEditor", …), in the entry's order; empty elsewhere.
    QStringList desktopCategories;

    friend bool operator==(const FrontmostApp &, const FrontmostApp &) = default;
};

// The desktop's frontmost application and its activations. Lives on the main
// thread and reports there.
class FrontmostAppSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~FrontmostAppSource() override;

    // The application now in front; nothing when none is (or the desktop cannot tell).
    // Cheap: asked once a second.
    virtual std::optional<FrontmostApp> frontmostApplication() = 0;

signals:
    // An application was brought to the front (a change of the active window to a
    // window of another application).
    void applicationActivated();
    // The application that was in front left it and none took its place: an empty
    // workspace, the desktop's own surfaces, a window this source cannot see, or the
    // desktop no longer answering.
    void nothingInFront();

protected:
    // Keeps what is now in front in current and says what changed.
    void changeFront(std::optional<FrontmostApp> &current, std::optional<FrontmostApp> next);
};

} // namespace tamlo
