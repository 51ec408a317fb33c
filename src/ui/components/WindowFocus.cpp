/*
 * Keyboard-focus helpers for top-level windows, built on keyboardStops(). That function walks the
 * focus chain once around from the window and keeps the visible, enabled, Tab-reachable widgets
 * inside it. A focus place is stored as a spoken name plus how many earlier stops share that name,
 * and restoreFocus() walks the same list to find that occurrence again. Two event filters act
 * later: ActivationFocus sets the focus on the window's first activation and then deletes itself,
 * and LayoutTabOrder re-sorts the chain before each Tab press in the page's window. readAsWindow()
 * tags a widget with a property that the accessible factory checks.
 */
#include "ui/components/WindowFocus.h"

#include "ui/components/AccessibleState.h"
#include "ui/components/PlainButton.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace tamlo {

namespace {

constexpr const char *kWindowProperty = "tamloWindow";

// The factory answers only for windows that carry the property. Returning null leaves every other
// widget to the other accessible factories.
QAccessibleInterface *windowAccessible(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->isWindow() && widget->property(kWindowProperty).toBool())
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

// What a screen reader calls the control.
QString spokenName(QWidget *widget)
{
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    // Falls back to the name the accessibility layer derives, such as a button's text.
    const QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// The window's keyboard stops in the order Tab reaches them.
QList<QWidget *> keyboardStops(const QWidget *window)
{
    QList<QWidget *> stops;
    QWidget *widget = window->nextInFocusChain();
    // The chain is circular, so the walk ends when it comes back to the window. A null link also
    // ends it.
    while (widget && widget != window) {
        // Widgets with a focus proxy are skipped because their focus goes to the proxy. The
        // ancestry test drops chain members that lie outside this window.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(window) && widget->isEnabled() &&
            !widget->focusProxy() && window->isAncestorOf(widget))
            stops.append(widget);
        widget = widget->nextInFocusChain();
    }
    return stops;
}

} // namespace

void readAsWindow(QWidget *window)
{
    installAccessibleFactory<windowAccessible>();
    window->setProperty(kWindowProperty, true);
}

std::optional<FocusPlace> focusPlace(const QWidget *window)
{
    QWidget *focused = window ? window->focusWidget() : nullptr;
    if (!focused || !window->isAncestorOf(focused))
        return std::nullopt;
    const QString name = spokenName(focused);
    if (name.isEmpty())
        return std::nullopt;
    // Example: focus on the third of three stops named "Remove" gives {"Remove", 2}.
    FocusPlace place{name, 0};
    for (QWidget *stop : keyboardStops(window)) {
        if (stop == focused)
            return place;
        if (spokenName(stop) == name)
            ++place.occurrence;
    }
    // A focused widget that is not itself a stop, such as one that is disabled or has no Tab
    // focus, has no place.
    return std::nullopt;
}

bool restoreFocus(QWidget *window, const FocusPlace &place, Qt::FocusReason reason)
{
    int seen = 0;
    for (QWidget *stop : keyboardStops(window)) {
        if (spokenName(stop) != place.name)
            continue;
        // seen counts the stops whose name matches. The stop whose count equals the stored
        // occurrence gets the focus.
        if (seen++ == place.occurrence) {
            stop->setFocus(reason);
            return true;
        }
    }
    return false;
}

QWidget *firstKeyboardStop(const QWidget *window)
{
    const QList<QWidget *> stops = keyboardStops(window);
    if (stops.isEmpty())
        return nullptr;
    // The tabs of a bar follow each other in the chain: the checked one among them.
    for (QWidget *stop : stops) {
        auto *tab = qobject_cast<QAbstractButton *>(stop);
        // The scan stops at the first stop that is not a page tab, so only the leading run of tabs
        // is searched. When none of them is checked, the first stop is used.
        if (!tab || !isPageTab(tab))
            break;
        if (tab->isChecked())
            return tab;
    }
    return stops.first();
}

bool keyboardInUse()
{
    const QWidget *active = QApplication::activeWindow();
    return active && active->testAttribute(Qt::WA_KeyboardFocusChange);
}

namespace {

// Gives the focus once its window is activated, then goes.
class ActivationFocus final : public QObject
{
public:
    ActivationFocus(QWidget *window, QWidget *stop, Qt::FocusReason reason)
        : QObject(window)
        , m_window(window)
        , m_stop(stop)
        , m_reason(reason)
    {
        // The filter is parented to the window, so it is destroyed with the window if no
        // activation ever comes.
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::WindowActivate) {
            // A stop that was hidden or disabled before the activation is replaced by the window's
            // first stop.
            QWidget *stop = m_stop && m_stop->isVisibleTo(m_window) && m_stop->isEnabled()
                                ? m_stop.data()
                                : firstKeyboardStop(m_window);
            if (stop)
                stop->setFocus(m_reason);
            // Only the first activation is acted on.
            deleteLater();
        }
        // Returning false lets the window handle the activation as usual.
        return false;
    }

private:
    QWidget *m_window;
    QPointer<QWidget> m_stop;
    Qt::FocusReason m_reason;
};

// Puts the page's stops in the chain in layout order before every Tab in its window.
class LayoutTabOrder final : public QObject
{
public:
    LayoutTabOrder(QWidget *page, std::function<QList<QWidget *>()> regions)
        : QObject(page)
        , m_page(page)
        , m_regions(std::move(regions))
    {
        // An application-wide filter sees the Tab press before the focused widget does, so the
        // chain is re-sorted before Qt moves along it.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !m_page->isVisible())
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            return false;
        const auto *receiver = qobject_cast<const QWidget *>(watched);
        // Tab presses in other windows leave this page's order alone.
        if (receiver && receiver->window() == m_page->window())
            order();
        return false;
    }

private:
    void order() const
    {
        QList<QWidget *> stops;
        for (QWidget *stop : keyboardStops(m_page->window())) {
            if (m_page->isAncestorOf(stop))
                stops.append(stop);
        }
        // With fewer than two stops there is nothing to re-sort.
        if (stops.size() < 2)
            return;
        const QList<QWidget *> regions = m_regions();
        const auto regionOf = [&regions](const QWidget *stop) {
            for (qsizetype i = 0; i < regions.size(); ++i) {
                if (regions.at(i) && regions.at(i)->isAncestorOf(stop))
                    return i;
            }
            // Stops outside every region sort after all of the regions.
            return regions.size();
        };
        const auto place = [this](const QWidget *stop) {
            return QRect(stop->mapTo(m_page, QPoint(0, 0)), stop->size());
        };
        QList<QWidget *> ordered = stops;
        // stable_sort keeps the chain's order for stops that the comparison treats as equal.
        std::stable_sort(ordered.begin(), ordered.end(), [&](const QWidget *a, const QWidget *b) {
            const qsizetype regionA = regionOf(a);
            const qsizetype regionB = regionOf(b);
            if (regionA != regionB)
                return regionA < regionB;
            const QRect rectA = place(a);
            const QRect rectB = place(b);
            // One row: their heights overlap by at least half the smaller one.
            const int overlap = std::min(rectA.bottom(), rectB.bottom()) - std::max(rectA.top(), rectB.top());
            // Example: rect A has top 10 and height 20 (bottom 29), and rect B has top 18 and
            // height 30 (bottom 47). The overlap is 29 − 18 = 11, and 22 ≥ 20, so they share a row
            // and are ordered left to right.
            if (overlap * 2 >= std::min(rectA.height(), rectB.height()))
                return rectA.left() < rectB.left();
            return rectA.top() < rectB.top();
        });
        // When the order already matches, the chain is not rewritten.
        if (ordered == stops)
            return;
        // The page's block of stops starts where its first one was in the chain.
        QWidget *before = stops.first()->previousInFocusChain();
        // Linking from the old predecessor splices the sorted block back into the chain where the
        // block began.
        QWidget::setTabOrder(before, ordered.first());
        for (qsizetype i = 1; i < ordered.size(); ++i)
            QWidget::setTabOrder(ordered.at(i - 1), ordered.at(i));
    }

    QWidget *m_page;
    std::function<QList<QWidget *>()> m_regions;
};

} // namespace

void focusOnActivation(QWidget *window, QWidget *stop, Qt::FocusReason reason)
{
    // The object is parented to the window and deletes itself after the activation, so no pointer
    // is kept.
    new ActivationFocus(window, stop, reason);
}

void followLayoutInTabOrder(QWidget *page, std::function<QList<QWidget *>()> regions)
{
    // The object is parented to the page, so it lives exactly as long as the page.
    new LayoutTabOrder(page, std::move(regions));
}

} // namespace tamlo
