/*
 * Gives screen readers two readings of a button: a page tab that is selected while checked, or a
 * button that can expand. Each reading is keyed on a dynamic property that its accessibility
 * factory tests, and it defines the plain button family. PageTabKeys watches key and mouse
 * presses, so that readAsPageTab's toggled handler can skip its spoken announcement when Space
 * made the selection. PlainButton tracks whether the keyboard brought the focus, from focus
 * reasons and from a Tab press that arrives with no focus event, and its subclasses paint the ring
 * only then. ExpandableButton mirrors its open state into setExpandedState.
 */
#include "ui/components/PlainButton.h"

#include "ui/components/AccessibleState.h"

#include "ui/components/Announcement.h"
#include "ui/components/FocusRing.h"
#include "ui/components/Painting.h"
#include "ui/components/Symbols.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

namespace tamlo {

namespace {

// Reports a selectable page tab whose selected flag follows the button's check, and clears
// checkable and checked so the check itself is never read.
class PageTabAccessible final : public QAccessibleWidget
{
public:
    explicit PageTabAccessible(QAbstractButton *button)
        : QAccessibleWidget(button, QAccessible::PageTab)
    {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->isChecked();
        state.checkable = false;
        state.checked = false;
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // Only the press action clicks, and it goes through click(), so it emits clicked and toggles
    // the check as a real press does.
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            button()->click();
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

constexpr const char *kPageTabProperty = "tamloPageTab";

// The class name is ignored: the property alone decides, and every other object gets null and is
// left to other factories.
QAccessibleInterface *pageTabAccessible(const QString &, QObject *object)
{
    if (auto *button = qobject_cast<QAbstractButton *>(object); button && button->property(kPageTabProperty).toBool())
        return new PageTabAccessible(button);
    return nullptr;
}

constexpr const char *kExpandedProperty = "tamloExpanded";

class ExpandableButtonAccessible final : public QAccessibleWidget
{
public:
    explicit ExpandableButtonAccessible(QAbstractButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
        // Ties the button's clicked signal to this interface as its controlling signal.
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        // Read from the property on each query, so the state is never cached here.
        state.expanded = expandedState(static_cast<QAbstractButton *>(widget()));
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<QAbstractButton *>(widget())->click();
    }
};

QAccessibleInterface *expandableButtonAccessible(const QString &, QObject *object)
{
    if (auto *button = qobject_cast<QAbstractButton *>(object); button && isExpandable(button))
        return new ExpandableButtonAccessible(button);
    return nullptr;
}

} // namespace

namespace {

// Notes whether the press that is about to select a tab came from Space.
class PageTabKeys final : public QObject
{
public:
    // Parented to the button, so it is deleted with it.
    explicit PageTabKeys(QAbstractButton *button)
        : QObject(button)
    {
        button->installEventFilter(this);
    }

    // Returns the flag and clears it, so one Space press counts for one toggle only.
    bool takeSpace() { return std::exchange(m_space, false); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Each key press sets the flag to whether it was Space, and a mouse press clears it.
        // Returning false lets every event through.
        if (event->type() == QEvent::KeyPress)
            m_space = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
        else if (event->type() == QEvent::MouseButtonPress)
            m_space = false;
        return false;
    }

private:
    bool m_space = false;
};

} // namespace

void readAsPageTab(QAbstractButton *button)
{
    installAccessibleFactory<pageTabAccessible>();
    button->setProperty(kPageTabProperty, true);
    auto *keys = new PageTabKeys(button);
    QObject::connect(button, &QAbstractButton::toggled, button, [button, keys](bool checked) {
        // Screen readers learn the tab's selected state from a selection event (Qt
        // tells them only of the check, which a tab does not have).
        QAccessibleEvent selection(button, QAccessible::Selection);
        QAccessible::updateAccessibility(&selection);
        // Taken on every toggle, including the unchecking one, so a stale Space flag never carries
        // over to a later selection.
        const bool space = keys->takeSpace();
        // Only the tab that became checked is announced, not the one losing its check. The name
        // comes from the accessible interface (its spoken label) and falls back to the button
        // text.
        if (checked && button->hasFocus() && !space) {
            const QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
            const QString name = face ? face->text(QAccessible::Name) : button->text();
            announceToScreenReaders(button, name + QStringLiteral(" selected"));
        }
    });
}

bool isPageTab(const QAbstractButton *button)
{
    return button && button->property(kPageTabProperty).toBool();
}

void setExpandedState(QAbstractButton *button, bool expanded)
{
    installAccessibleFactory<expandableButtonAccessible>();
    const QVariant before = button->property(kExpandedProperty);
    button->setProperty(kExpandedProperty, expanded);
    // On the first call the property was unset, so nothing is announced. A call with an unchanged
    // value is silent too.
    if (!before.isValid() || before.toBool() == expanded)
        return;
    QAccessible::State changed;
    changed.expanded = true;
    announceStateChange(button, changed);
}

bool isExpandable(const QAbstractButton *button)
{
    // True once setExpandedState has run, even while the button is collapsed.
    return button->property(kExpandedProperty).isValid();
}

bool expandedState(const QAbstractButton *button)
{
    return button->property(kExpandedProperty).toBool();
}

PlainButton::PlainButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

bool PlainButton::event(QEvent *event)
{
    // The base class handles the event first, so the Tab check below sees the focus as it stands
    // afterwards.
    const bool handled = QAbstractButton::event(event);
    // Tab on the window's only stop leaves the focus here with no focus event: the
    // keyboard is in use all the same.
    if (event->type() == QEvent::KeyPress && hasFocus() && !m_keyboardFocus) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool noCtrlOrAlt = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Shift is allowed, since Backtab normally arrives with Shift held.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && noCtrlOrAlt) {
            m_keyboardFocus = true;
            update();
        }
    }
    return handled;
}

void PlainButton::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is ignored, so holding Enter gives one click.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat())
        click();
    else
        QAbstractButton::keyPressEvent(event);
}

void PlainButton::focusInEvent(QFocusEvent *event)
{
    // The previous value is passed along with the reason, so showsFocusRing can keep the ring when
    // the reason alone would not decide.
    m_keyboardFocus = tamlo::showsFocusRing(event->reason(), m_keyboardFocus);
    QAbstractButton::focusInEvent(event);
}

void PlainButton::focusOutEvent(QFocusEvent *event)
{
    // Leaving for another window or a menu keeps the ring for the way back.
    if (!keepsFocusRing(this, event->reason()))
        m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void PlainButton::paintFocusRing(QPainter &painter, const QRectF &rect, double cornerRadius) const
{
    QPainterPath ring;
    // The 1-pixel inset keeps the ring's stroke inside the widget.
    ring.addRoundedRect(rect.adjusted(1, 1, -1, -1), cornerRadius, cornerRadius);
    tamlo::paintFocusRing(painter, ring);
}

ExpandableButton::ExpandableButton(QWidget *parent)
    : PlainButton(parent)
{
    // Set at construction, so the button is expandable before screen readers first see it. The
    // property is still unset at this point, so nothing is announced.
    setExpandedState(this, false);
}

void ExpandableButton::setExpanded(bool expanded)
{
    m_expanded = expanded;
    setExpandedState(this, expanded);
}

SymbolButton::SymbolButton(const QString &symbol, double symbolSize, QColor color, QSize frame, QWidget *parent)
    : PlainButton(parent)
    , m_symbol(symbol)
    , m_symbolSize(symbolSize)
    , m_color(color)
{
    setFixedSize(frame);
}

void SymbolButton::setPlate(QColor fill, double cornerRadius)
{
    m_plate = fill;
    m_plateRadius = cornerRadius;
    update();
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    // The plate is transparent by default, so no plate is painted until setPlate gives it some
    // alpha.
    if (m_plate.alpha() > 0) {
        QPainterPath plate;
        plate.addRoundedRect(frame, m_plateRadius, m_plateRadius);
        painter.fillPath(plate, m_plate);
    }
    // While pressed, the symbol is drawn at 60% opacity.
    paintSymbol(painter, frame, m_symbol, m_symbolSize, isDown() ? withOpacity(m_color, 0.6) : m_color);
    if (showsFocusRing())
        paintFocusRing(painter, frame, std::max(m_plateRadius, 4.0));
}

} // namespace tamlo

#include "moc_PlainButton.cpp"
