/*
 * Shows the building-status field and its save button in a card, bound both ways to
 * FriendsPageViewModel. Each edit of the field is pushed into the view model, and the button asks
 * the view model to save. Each changed signal calls render, which copies the view model's input
 * and saved flag back into the widgets.
 */
#include "ui/friends/BuildingStatusCard.h"

#include "ui/components/ControlButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextField.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QHBoxLayout>

namespace tamlo {

BuildingStatusCard::BuildingStatusCard(FriendsPageViewModel &page, QWidget *parent)
    : TamloCard(TamloCardStyle::standard, nullptr, parent)
    , m_page(page)
    , m_field(new TextField(QStringLiteral("What are you building?"), systemFont(12)))
    , m_save(new ControlButton(QStringLiteral("Save building status"), ControlButton::Style::plain,
                               ControlButton::Size::small))
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolIcon(QStringLiteral("hammer.fill"), 10, Theme::teal(), content), 0, Qt::AlignVCenter);
    row->addWidget(m_field, 1);
    row->addWidget(m_save, 0, Qt::AlignVCenter);
    // The icon, field and button row becomes the card's content; the field takes the spare width.
    setContent(content);

    // Every change counts: typed, pasted or set by an assistive tool.
    connect(m_field, &QLineEdit::textChanged, &m_page, &FriendsPageViewModel::setBuildingStatusInput);
    connect(m_save, &QAbstractButton::clicked, &m_page, &FriendsPageViewModel::saveBuildingStatus);
    connect(&m_page, &FriendsPageViewModel::changed, this, &BuildingStatusCard::render);
    // An initial render fills the field and icon before any changed signal arrives.
    render();
}

void BuildingStatusCard::render()
{
    // The text is only set when it differs. An edit that round-trips through the view model
    // therefore leaves the field and cursor alone, and setText does not emit a second textChanged.
    if (m_field->text() != m_page.buildingStatusInput())
        m_field->setText(m_page.buildingStatusInput());
    const bool saved = m_page.buildingStatusSaved();
    // A saved status shows a green check; otherwise an accent upload arrow invites a save.
    m_save->setSymbol(saved ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("arrow.up.circle.fill"), 14,
                      saved ? Theme::positive() : Theme::accent());
    // Screen readers hear "Saved" only in the saved state; the description is emptied otherwise.
    m_save->setAccessibleDescription(saved ? QStringLiteral("Saved") : QString());
}

} // namespace tamlo

#include "moc_BuildingStatusCard.cpp"
