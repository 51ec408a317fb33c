/*
 * Builds the friend-code card and keeps it in step with the page's view model. The constructor
 * lays out the header with Copy, the large monospaced code, the input row with Add, and the error
 * and result lines, then wires clicks and typing to the model. Each changed signal from the model
 * reruns render, which takes a fresh presentation and pushes text, enabled state and visibility
 * onto every widget. render also runs once at the end of construction, so the card is filled
 * before the model first changes.
 */
#include "ui/friends/FriendCodeCard.h"

#include "ui/components/ControlButton.h"
#include "ui/components/Painting.h"
#include "ui/components/TextField.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tamlo {

FriendCodeCard::FriendCodeCard(FriendsPageViewModel &page, QWidget *parent)
    : TamloCard(TamloCardStyle::standard, nullptr, parent)
    , m_page(page)
    , m_copy(new ControlButton(QStringLiteral("Copy"), ControlButton::Style::plain, ControlButton::Size::small))
    , m_code(new TextLabel(QString(), systemFont(20, FontWeight::bold, FontDesign::monospaced), Theme::accent()))
    , m_field(new TextField(QStringLiteral("Enter code"), systemFont(12, FontWeight::regular, FontDesign::monospaced)))
    , m_add(
          new ControlButton(QStringLiteral("Add"), ControlButton::Style::borderedProminent, ControlButton::Size::small))
    , m_error(new TextLabel(QString(), systemFont(11), Theme::negative()))
    , m_result(new TextLabel(QString(), systemFont(11), Theme::accent()))
{
    setStrokeColor(withOpacity(Theme::accent(), 0.12));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(
        new TextLabel(QStringLiteral("Your Code"), systemFont(11, FontWeight::medium), Theme::textMuted(), content));
    header->addStretch(1);
    m_copy->setTitleFont(systemFont(11));
    m_copy->setAccessibleName(QStringLiteral("Copy friend code"));
    header->addWidget(m_copy);
    column->addLayout(header);

    QFont codeFont = m_code->font();
    // The spacing is added to the label's current font, so the 20-point bold monospaced font given
    // in the initialiser list is kept and only four pixels between characters are added.
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    m_code->setFont(codeFont);
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setAccessibleDescription(QStringLiteral("Your friend code"));
    auto *codeBox = new QVBoxLayout;
    codeBox->setContentsMargins(0, 4, 0, 4);
    codeBox->addWidget(m_code);
    column->addLayout(codeBox);

    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(0, 0, 0, 0);
    addRow->setSpacing(8);
    m_field->setFill(Theme::surfaceRaised(), 4);
    m_field->setPadding(8, 5);
    m_field->setAccessibleName(QStringLiteral("Friend code to add"));
    addRow->addWidget(m_field, 1);
    m_add->setAccessibleName(QStringLiteral("Add friend"));
    addRow->addWidget(m_add);
    column->addLayout(addRow);

    // Both lines wrap, so a long message breaks into several lines instead of widening the card.
    for (TextLabel *line : {m_error, m_result}) {
        line->setWordWrap(true);
        column->addWidget(line);
    }
    setContent(content);

    // The buttons only call the model; the card learns the outcome solely through the changed
    // signal connected below.
    connect(m_copy, &QAbstractButton::clicked, &m_page, &FriendsPageViewModel::copyFriendCode);
    connect(m_add, &QAbstractButton::clicked, &m_page, &FriendsPageViewModel::addFriend);
    // Every change counts: typed, pasted or set by an assistive tool.
    connect(m_field, &QLineEdit::textChanged, &m_page, &FriendsPageViewModel::setFriendCodeInput);
    // Any change to the model redraws the whole card, not just the widget whose value moved.
    connect(&m_page, &FriendsPageViewModel::changed, this, &FriendCodeCard::render);
    render();
}

void FriendCodeCard::render()
{
    const FriendCodeCardPresentation card = m_page.friendCodeCard();
    m_copy->setText(card.copyLabel);
    // The Copy label can change between renders, so the layout is told the button's size hint may
    // have changed.
    m_copy->updateGeometry();
    m_code->setText(card.code);
    // The page may empty the field (a request went out); typing is the person's own.
    if (m_field->text() != m_page.friendCodeInput())
        m_field->setText(m_page.friendCodeInput());
    // Whether Add is clickable comes entirely from the presentation; the card applies no rule of
    // its own about the field's text.
    m_add->setEnabled(card.addEnabled);
    // An absent message both empties and hides its line, so no blank row takes space in the
    // column.
    m_error->setText(card.errorText.value_or(QString()));
    m_error->setVisible(card.errorText.has_value());
    m_result->setText(card.resultText.value_or(QString()));
    m_result->setVisible(card.resultText.has_value());
}

} // namespace tamlo

#include "moc_FriendCodeCard.cpp"
