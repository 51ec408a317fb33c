/*
 * Builds the Insights page as one column of sections and keeps it in step with an
 * InsightsPageModel. The constructor creates every section once. follow rebuilds the looking-ahead
 * and weekly cards only when their insight ids change, sets each card's open state from the model,
 * and shows or hides sections as insightsPageSections decides. refreshProgress replaces the
 * progress section only when the model's figures differ from the shown ones. Each show of the page
 * asks the model to load and refreshes progress.
 */
#include "ui/popover/InsightsPage.h"

#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "ui/popover/InsightsProgressSection.h"
#include "ui/shared/InsightCards.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tamlo {

namespace {

constexpr int kSidePadding = 20;

// A row of the page, padded at the sides.
QWidget *paddedRow(QWidget *parent, QVBoxLayout **box, int top = 0, int bottom = 0)
{
    // The row's layout is handed back through box so callers can add to it; spacing 12 is a
    // default that callers may override.
    auto *row = new QWidget(parent);
    *box = new QVBoxLayout(row);
    (*box)->setContentsMargins(kSidePadding, top, kSidePadding, bottom);
    (*box)->setSpacing(12);
    return row;
}

// The empty state's disc with its symbol.
class ProfileDisc final : public QWidget
{
public:
    explicit ProfileDisc(QWidget *parent)
        : QWidget(parent)
    {
        // The disc is a fixed 56-point circle filled with the surface colour, with the symbol
        // painted over it.
        setFixedSize(56, 56);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::surface());
        painter.drawEllipse(QRectF(rect()));
        paintSymbol(painter, QRectF(rect()), QStringLiteral("brain.head.profile"), 24, Theme::textSecondary());
    }
};

QWidget *makeHeader(QWidget *parent)
{
    QVBoxLayout *box = nullptr;
    // The header gets 20 points of top padding and none below; the column's spacing separates it
    // from the next section.
    QWidget *header = paddedRow(parent, &box, kSidePadding);
    box->setSpacing(8);
    box->addWidget(
        new TextLabel(QStringLiteral("Insights"), systemFont(24, FontWeight::bold), Theme::textPrimary(), header));
    box->addWidget(new InsightTextView(QStringLiteral("AI-powered patterns from your focus sessions."), systemFont(13),
                                       Theme::textSecondary(), 2, header));
    return header;
}

QWidget *makeEmptyState(QWidget *parent)
{
    QVBoxLayout *box = nullptr;
    // The empty state is padded 50 points above and below.
    QWidget *empty = paddedRow(parent, &box, 50, 50);
    box->setSpacing(16);
    box->addWidget(new ProfileDisc(empty), 0, Qt::AlignHCenter);
    // The inner layout has no parent until box adopts it below, which reparents its widgets'
    // layout to the row.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(new TextLabel(QStringLiteral("Building your profile"), systemFont(15, FontWeight::semibold),
                                   Theme::textPrimary(), empty),
                     0, Qt::AlignHCenter);
    auto *explanation =
        new TextLabel(QStringLiteral("Insights will appear after a few focus sessions.\nKeep tracking to unlock "
                                     "AI-powered patterns."),
                      systemFont(12), Theme::textSecondary(), empty);
    explanation->setWrappedCentered();
    texts->addWidget(explanation);
    box->addLayout(texts);
    return empty;
}

// An amber card badged with the insight's own icon. A secondary text, when present, becomes its
// single CONTEXT detail shown on a raised surface.
InsightCard *makeLookingAheadCard(const BehavioralInsight &insight, QWidget *parent)
{
    InsightCard::Content content;
    content.id = insight.id;
    content.accent = Theme::amber();
    content.badgeSymbol = insight.icon;
    content.text = new InsightTextView(formattedInsightText(insight.message));
    content.closedLines = 2;
    content.openLines = 0;
    content.hintWord = QStringLiteral("context");
    content.accessibleName = insight.message;
    if (insight.secondary)
        content.details = {{QStringLiteral("CONTEXT"), *insight.secondary, systemFont(12), Theme::textSecondary(), 2}};
    content.detailBackground = Theme::surfaceRaised();
    content.detailCloserToHeader = true;
    return new InsightCard(content, parent);
}

// number is the card's 1-based position in the week's list, passed in by rebuildWeekly.
InsightCard *makeWeeklyCard(const StructuredInsight &insight, int number, QWidget *parent)
{
    const WeeklyCardTexts texts = weeklyCardTexts(insight);
    InsightCard::Content content;
    content.id = insight.id;
    content.accent = Theme::blue();
    content.number = number;
    content.text = new InsightTextView(texts.headline, systemFont(15, FontWeight::bold), Theme::textPrimary());
    content.closedLines = 2;
    content.openLines = 2;
    content.hintWord = QStringLiteral("details");
    content.accessibleName = texts.headline;
    // Each weekly card shows three details from weeklyCardTexts: what, how and the suggested
    // action.
    content.details = {
        {QStringLiteral("WHAT"), texts.what, systemFont(13, FontWeight::semibold), Theme::textPrimary(), 0},
        {QStringLiteral("HOW"), texts.how, systemFont(12), Theme::textSecondary(), 2},
        {QStringLiteral("ACTION"), texts.action, systemFont(13, FontWeight::semibold), Theme::positive(), 0},
    };
    content.detailBackground = Theme::background();
    return new InsightCard(content, parent);
}

} // namespace

InsightsPage::InsightsPage(InsightsPageModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // Reparenting makes the page the model's QObject owner, so the model is destroyed with the
    // page.
    model->setParent(this);
    setObjectName(QStringLiteral("InsightsPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(makeHeader(this));

    // The section's layout is kept so the looking-ahead card can be added below the title later.
    m_lookingAheadSection = paddedRow(this, &m_lookingAheadBox);
    m_lookingAheadBox->addWidget(makeInsightSectionTitle(QStringLiteral("sparkles"), Theme::amber(),
                                                         QStringLiteral("Looking ahead"), m_lookingAheadSection));
    column->addWidget(m_lookingAheadSection);

    QVBoxLayout *progressBox = nullptr;
    // The slot starts empty; refreshProgress adds a progress section to it when there is data.
    m_progressSlot = paddedRow(this, &progressBox);
    column->addWidget(m_progressSlot);

    QVBoxLayout *weeklyColumn = nullptr;
    m_weeklySection = paddedRow(this, &weeklyColumn);
    weeklyColumn->addWidget(makeInsightSectionTitle(QStringLiteral("chart.line.uptrend.xyaxis"), Theme::blue(),
                                                    QStringLiteral("Insights of the week"), m_weeklySection));
    // A nested layout puts the weekly cards under the title with their own spacing of 10.
    m_weeklyBox = new QVBoxLayout;
    m_weeklyBox->setSpacing(10);
    weeklyColumn->addLayout(m_weeklyBox);
    column->addWidget(m_weeklySection);

    m_emptyState = makeEmptyState(this);
    column->addWidget(m_emptyState);
    m_accountServiceNote = makeInsightNote(QString::fromLatin1(kAIInsightsNeedAccountService), systemFont(12),
                                           Theme::textSecondary(), QMargins(kSidePadding, 12, kSidePadding, 12), this);
    column->addWidget(m_accountServiceNote);
    m_footer =
        makeInsightNote(QStringLiteral("Updates weekly \u2022 Quality over quantity"),
                        systemFont(10, FontWeight::medium), Theme::textSecondary(), QMargins(0, 12, 0, 24), this);
    column->addWidget(m_footer);
    // The stretch keeps the sections packed at the top when the page is taller than its content.
    column->addStretch(1);

    connect(model, &InsightsPageModel::changed, this, &InsightsPage::follow);
    connect(model, &InsightsPageModel::historyChanged, this, &InsightsPage::refreshProgress);
    // Both run once here so the page matches the model before the first change signal.
    refreshProgress();
    follow();
}

QSize InsightsPage::sizeHint() const
{
    // When the layout has height-for-width and the page already has a width, the height at that
    // width replaces the default, so wrapped texts get their full height.
    QSize hint = QWidget::sizeHint();
    if (layout()->hasHeightForWidth() && width() > 0)
        hint.setHeight(layout()->totalHeightForWidth(width()));
    return hint;
}

void InsightsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The model decides whether this show needs a new load; repeated shows on the same day only
    // retry a failed weekly run.
    m_model->loadInsights();
    refreshProgress();
}

void InsightsPage::refreshProgress()
{
    const ProgressData progress = m_model->progress();
    // A section is built only when none exists or its data differs from the model's, so equal
    // figures keep the current widget.
    if (!m_progress || m_progress->data() != progress) {
        if (m_progress)
            m_progress->deleteLater();
        m_progress = nullptr;
        // Without data the slot stays empty and is hidden below.
        if (progress.hasData) {
            m_progress = new InsightsProgressSection(progress, m_progressSlot);
            m_progressSlot->layout()->addWidget(m_progress);
        }
    }
    m_progressSlot->setVisible(progress.hasData);
}

void InsightsPage::rebuildLookingAhead()
{
    const std::optional<BehavioralInsight> &insight = m_model->cachedLookingAhead();
    // The card is replaced only when the insight is gone or its id changed; the same id keeps the
    // card and its open state.
    if (m_lookingAheadCard && (!insight || insight->id != m_lookingAheadCard->insightId())) {
        // Hiding first takes the card off screen at once, before the deferred deletion runs.
        m_lookingAheadCard->hide();
        m_lookingAheadCard->deleteLater();
        m_lookingAheadCard = nullptr;
    }
    if (insight && !m_lookingAheadCard) {
        m_lookingAheadCard = makeLookingAheadCard(*insight, m_lookingAheadSection);
        // A toggle goes to the model, whose changed signal brings the page back into follow to set
        // the card's open state.
        connect(m_lookingAheadCard, &InsightCard::toggleRequested, m_model, &InsightsPageModel::toggleInsightExpansion);
        m_lookingAheadBox->addWidget(m_lookingAheadCard);
    }
}

void InsightsPage::rebuildWeekly()
{
    const QList<StructuredInsight> &insights = m_model->cachedWeeklyInsights();
    // Ids are compared in order, so any difference in count, order or id rebuilds every card.
    // Example: cards for [A, B] and insights [B, A] rebuild both.
    bool same = insights.size() == m_weeklyCards.size();
    for (qsizetype i = 0; same && i < insights.size(); ++i)
        same = insights[i].id == m_weeklyCards[i]->insightId();
    if (same)
        return;
    // Old cards are hidden and their deletion is deferred, as with the looking-ahead card.
    for (InsightCard *card : std::as_const(m_weeklyCards)) {
        card->hide();
        card->deleteLater();
    }
    m_weeklyCards.clear();
    for (qsizetype i = 0; i < insights.size(); ++i) {
        // Numbers follow list order: the first insight is card 1.
        InsightCard *card = makeWeeklyCard(insights[i], int(i + 1), m_weeklySection);
        connect(card, &InsightCard::toggleRequested, m_model, &InsightsPageModel::toggleInsightExpansion);
        m_weeklyBox->addWidget(card);
        m_weeklyCards.append(card);
    }
}

void InsightsPage::follow()
{
    rebuildLookingAhead();
    rebuildWeekly();
    // Open states are applied after any rebuild, so fresh cards open according to the model's
    // expanded set as well.
    if (m_lookingAheadCard)
        m_lookingAheadCard->setOpen(m_model->isExpanded(m_lookingAheadCard->insightId()));
    for (InsightCard *card : std::as_const(m_weeklyCards))
        card->setOpen(m_model->isExpanded(card->insightId()));
    const InsightsPageSections sections =
        insightsPageSections(m_model->cachedLookingAhead().has_value(), false, m_model->cachedWeeklyInsights().size(),
                             m_model->cachedObservedPatterns().size(), m_model->isLocalMode());
    m_lookingAheadSection->setVisible(sections.lookingAhead);
    m_weeklySection->setVisible(sections.weekly);
    m_emptyState->setVisible(sections.emptyState);
    m_footer->setVisible(sections.footer);
    m_accountServiceNote->setVisible(sections.accountServiceNote);
}

} // namespace tamlo

#include "moc_InsightsPage.cpp"
