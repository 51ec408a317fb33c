// The tray popover's views.
#include "ScreenRegistry.h"
#include "StillAuthManager.h"

#include "engine/FocusScore.h"
#include "ui/components/TamloCard.h"
#include "ui/popover/FlameVisualization.h"
#include "ui/popover/FocusScoreView.h"
#include "ui/popover/LoginView.h"
#include "ui/shared/CompactFocusScore.h"

namespace tamlo::screenshots {

namespace {

FocusScoreData score(int overall, double hours)
{
    // Only the overall score and hours are set, and every other field keeps its default.
    FocusScoreData data;
    data.overallScore = overall;
    data.hoursTracked = hours;
    return data;
}

// The popover is 360 wide and its cards stand 20 in from each side.
constexpr int kPopoverContentWidth = 320;

} // namespace

void addPopoverScreens(ScreenList &screens)
{
    const std::pair<const char *, FocusLevel> levels[]{
        {"idle", FocusLevel::idle},   {"warm-up", FocusLevel::warmUp}, {"deep1", FocusLevel::deep1},
        {"deep2", FocusLevel::deep2}, {"deep3", FocusLevel::deep3},
    };
    for (const auto &[name, level] : levels) {
        screens.add(
            QStringLiteral("popover/flame-%1").arg(QLatin1String(name)),
            [level = level](ScreenContext &) { return new FlameVisualization(level); },
            QSize(kPopoverContentWidth, FlameVisualization::kCardHeight), 48);
    }

    // The same 70 as the scored screens. Only this one passes true as the second argument.
    screens.add(QStringLiteral("popover/score-loading"),
                [](ScreenContext &) { return new CompactFocusScore(score(62, 3.5), true, 70); });
    screens.add(QStringLiteral("popover/score-empty"), [](ScreenContext &context) {
        // A fresh service publishes zeros: the empty ring with its dash.
        auto *service = new FocusScoreService(context.clock, context.owner);
        return new FocusScoreView(service);
    });
    // Four overall values spread across the range, each with the same 4.2 hours.
    for (int overall : {19, 45, 75, 85}) {
        screens.add(QStringLiteral("popover/score-%1").arg(overall),
                    [overall](ScreenContext &) { return new CompactFocusScore(score(overall, 4.2), false, 70); });
    }

    // Returns a factory that copies isLoading and error. Each screen build makes a fresh auth
    // manager parented to the owner.
    const auto login = [](bool isLoading, const std::optional<QString> &error) {
        return [isLoading, error](ScreenContext &context) -> QWidget * {
            return new LoginView(new StillAuthManager(isLoading, error, context.owner));
        };
    };
    screens.add(QStringLiteral("popover/login-idle"), login(false, std::nullopt), {}, 0);
    screens.add(QStringLiteral("popover/login-signing-in"), login(true, std::nullopt), {}, 0);
    screens.add(QStringLiteral("popover/login-error"), login(false, QStringLiteral("Sign-in was cancelled")), {}, 0);
    screens.add(QStringLiteral("popover/login-error-long"),
                login(false, QStringLiteral("Failed to start Google sign in: The network connection was lost "
                                            "before the sign-in page could open.")),
                {}, 0);
}

} // namespace tamlo::screenshots
