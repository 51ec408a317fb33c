/*
 * Lays out a header row of symbol, title, stretch and trailing widget. An absent icon is kept in
 * the layout but hidden, and the trailing widget is owned and replaced through a guarded pointer.
 */
#include "ui/components/SectionHeader.h"

#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QHBoxLayout>

namespace tamlo {

namespace {
// The standard gap between neighbours in a row that names no spacing.
constexpr int kDefaultSpacing = 8;
} // namespace

SectionHeader::SectionHeader(const QString &title, const std::optional<QString> &icon, QWidget *trailing,
                             QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_icon(new SymbolIcon(QString(), 13, Theme::textSecondary(), this))
    , m_title(new TextLabel(title, captionFont(systemFont(12, FontWeight::semibold)), Theme::textSecondary(), this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kDefaultSpacing);
    // The icon always sits in the layout, and setIcon shows or hides it.
    m_layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_layout->addWidget(m_title, 0, Qt::AlignVCenter);
    m_layout->addStretch(1);
    setIcon(icon);
    setTrailing(trailing);
}

QString SectionHeader::title() const
{
    return m_title->text();
}

void SectionHeader::setTitle(const QString &title)
{
    m_title->setText(title);
}

std::optional<QString> SectionHeader::icon() const
{
    // isHidden reflects only the icon's own hide flag, so hiding the whole header does not make
    // this return nothing.
    if (m_icon->isHidden())
        return std::nullopt;
    return m_icon->symbol();
}

void SectionHeader::setIcon(const std::optional<QString> &icon)
{
    m_icon->setSymbol(icon.value_or(QString()));
    m_icon->setVisible(icon.has_value());
}

void SectionHeader::setTrailing(QWidget *trailing)
{
    // Re-setting the same widget returns early, because going on would delete it.
    if (m_trailing == trailing)
        return;
    // m_trailing is a guarded pointer, so a widget already destroyed elsewhere reads as null, and
    // deleting null does nothing.
    delete m_trailing;
    m_trailing = trailing;
    if (trailing)
        m_layout->addWidget(trailing, 0, Qt::AlignVCenter);
}

} // namespace tamlo

#include "moc_SectionHeader.cpp"
