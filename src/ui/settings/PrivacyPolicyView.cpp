/*
 * Builds the privacy-policy sheet from a fixed list of titled sections whose content marks bold
 * runs with double asterisks. policyContentHtml turns that markup into escaped rich text for
 * display, and policyContentPlain strips the markers for the accessible description, so each
 * section is shown and spoken from the same constant. The constructor sizes the sheet, then fills
 * a scroll page's column in order: a header with the title, a caption and Close, a divider, one
 * widget per section, a second divider and a footer. Close only emits closeRequested and leaves
 * the closing to the host.
 */
#include "ui/settings/PrivacyPolicyView.h"

#include "ui/components/ControlButton.h"
#include "ui/components/ScreenFit.h"
#include "ui/components/ScrollPage.h"
#include "ui/components/SpokenText.h"
#include "ui/components/StatusStop.h"
#include "ui/components/TextLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tamlo {

namespace {

// The sheet's type: a large bold title, a small caption, section titles and body text.
constexpr double kLargeTitle = 26;
constexpr double kTitle2 = 17;
constexpr double kBody = 13;
constexpr double kCaption = 10;

// A one-pixel rule that stretches across the column. The palette's Window colour is painted only
// because auto-fill is switched on; without it the line would not show.
QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, Theme::divider());
    line->setPalette(colours);
    line->setAutoFillBackground(true);
    return line;
}

// One section as a widget: a wrapping title over the rich-text body, ten pixels apart, with five
// below. Both carry the title without its emoji as the accessible name, and the body also gets the
// marker-free text as its description, so a screen reader hears neither asterisks nor tags.
QWidget *sectionWidget(const PolicySection &section, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *stack = new QVBoxLayout(widget);
    stack->setContentsMargins(0, 0, 0, 5);
    stack->setSpacing(10);
    auto *title = new TextLabel(section.title, systemFont(kTitle2, FontWeight::semibold), Theme::textPrimary(), widget);
    title->setWordWrap(true);
    title->setAccessibleName(withoutEmoji(section.title));
    stack->addWidget(title);
    // Our own text with bold runs: rich text made from escaped constants only.
    auto *content = new QLabel(widget);
    content->setTextFormat(Qt::RichText);
    content->setText(policyContentHtml(section.content));
    content->setFont(systemFont(kBody));
    QPalette colours = content->palette();
    colours.setColor(QPalette::WindowText, Theme::textPrimary());
    content->setPalette(colours);
    content->setWordWrap(true);
    // The body can be neither selected nor clicked, and links in it are not opened.
    content->setTextInteractionFlags(Qt::NoTextInteraction);
    content->setOpenExternalLinks(false);
    content->setAccessibleName(withoutEmoji(section.title));
    content->setAccessibleDescription(policyContentPlain(section.content));
    stack->addWidget(content);
    return widget;
}

} // namespace

// Built once, on the first call, as a function-local static and handed out by reference for the
// rest of the program; the list order is the order the sheet shows.
const QList<PolicySection> &privacyPolicySections()
{
    static const QList<PolicySection> sections{
        {QStringLiteral("📊 Data We Collect"),
         QStringLiteral(
             "Tamlo collects only what it needs to track your focus and give you insights.\n\n"
             "• **Focus Session Data**: the applications you use, how long each session lasts, its start and end "
             "times, and locations\n"
             "• **Account Information**: your e-mail address, from your Google sign-in\n"
             "• **Usage Analytics**: anonymous performance and usage metrics\n"
             "• **Session Audit Logs**: sign-in and sign-out events, kept for security for 90 days\n\n"
             "We do **not** collect:\n"
             "• Screenshots or screen recordings\n"
             "• Keystrokes or clipboard contents\n"
             "• Your personal documents or files")},
        {QStringLiteral("🔒 How We Use Your Data"),
         QStringLiteral("Your data is used only to provide and improve Tamlo.\n\n"
                        "• **Focus Tracking**: recording and analysing your work sessions\n"
                        "• **AI Insights**: personal insights generated through a large-language-model service\n"
                        "• **Service Communications**: updates and important notices\n"
                        "• **Security**: detecting and preventing unauthorised access\n\n"
                        "We never:\n"
                        "• Sell your data\n"
                        "• Share it for advertising\n"
                        "• Use it to train AI models")},
        {QStringLiteral("🤝 Data Sharing"),
         QStringLiteral("Your data goes only to the service providers that run Tamlo.\n\n"
                        "• **Database Hosting**: our backend's database, encrypted at rest\n"
                        "• **AI Insights Provider**: stateless requests that keep nothing after answering\n\n"
                        "All providers are bound by data-processing agreements and the GDPR.")},
        {QStringLiteral("🌍 Your Rights (GDPR)"),
         QStringLiteral("You are in control of your data.\n\n"
                        "• **Right to Access**: export all your data as JSON\n"
                        "• **Right to Deletion**: delete your account, with a 30-day grace period\n"
                        "• **Right to Rectification**: have incorrect data corrected\n"
                        "• **Right to Portability**: download your data in a machine-readable form\n"
                        "• **Right to Object**: opt out of analytics\n\n"
                        "To use these rights, go to **Settings → Export My Data** or **Settings → Delete Account**, "
                        "or write to privacy@quellhaven.com.")},
        {QStringLiteral("⏰ Data Retention"),
         QStringLiteral("Old data is deleted automatically.\n\n"
                        "• **Focus Sessions**: after 365 days\n"
                        "• **AI Insights**: after 180 days\n"
                        "• **Session Audit Logs**: after 90 days\n"
                        "• **Webhook Events**: after 90 days\n"
                        "• **Rate Limit Records**: after 24 hours\n"
                        "• **Deleted Accounts**: after a 30-day grace period, then permanently")},
        {QStringLiteral("🔐 Security Measures"),
         QStringLiteral("We protect your data at every step.\n\n"
                        "• **Encryption**: AES-256 for session data at rest\n"
                        "• **Transport Security**: TLS 1.3 for all network traffic\n"
                        "• **Access Control**: row-level security in the database\n"
                        "• **Authentication**: OAuth 2.0 with Google; no passwords are stored\n"
                        "• **Token Refresh**: automatic token rotation every 55 minutes\n"
                        "• **Session Timeout**: you sign in again after 6 hours of inactivity\n"
                        "• **Audit Logging**: every authentication event is recorded")},
        {QStringLiteral("🍪 Cookies & Tracking"),
         QStringLiteral("Tamlo is a native Linux desktop application and uses no browser cookies.\n\n"
                        "We collect anonymous usage analytics to improve the app. You can opt out at any time in "
                        "**Settings → Privacy**.")},
        {QStringLiteral("📧 Contact & Questions"),
         QStringLiteral("Questions about your privacy? Write to us.\n\n"
                        "• **Privacy**: privacy@quellhaven.com\n"
                        "• **Data Protection Officer**: dpo@quellhaven.com\n"
                        "• **Support**: support@quellhaven.com\n\n"
                        "**Response Time**: within 30 days (GDPR requirement)")},
    };
    return sections;
}

QString policyContentHtml(const QString &content)
{
    // Splitting on the marker alternates plain and emphasised runs: "a **b** c" gives ["a ", "b",
    // " c"], index 1 is bold, and the result is "a <b>b</b> c". With "a **b" the list is ["a ",
    // "b"]; index 1 is the last run, so it is written back plain with its "**" restored, giving "a
    // **b".
    const QStringList runs = content.split(QStringLiteral("**"));
    QString html;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        // Odd runs sit between a pair of asterisks; a lone pair at the end stays plain.
        const bool bold = i % 2 == 1 && i + 1 < runs.size();
        // Each run is escaped before any tag is added, so only the <b> and <br> made here reach
        // the label as markup.
        const QString escaped = runs[i].toHtmlEscaped();
        if (bold)
            html += QStringLiteral("<b>") + escaped + QStringLiteral("</b>");
        else
            html += (i % 2 == 1 ? QStringLiteral("**") : QString()) + escaped;
    }
    // Newlines become <br> after escaping, or the tags would be escaped into visible text; rich
    // text would otherwise fold line breaks and blank lines into spaces.
    return html.replace(u'\n', QStringLiteral("<br>"));
}

QString policyContentPlain(const QString &content)
{
    QString plain = content;
    // Every "**" goes, including an unpaired one that the HTML form keeps visible.
    return plain.remove(QStringLiteral("**"));
}

PrivacyPolicyView::PrivacyPolicyView(QWidget *parent)
    : QWidget(parent)
{
    // Its own size, or the screen's free area where that is smaller; the sections
    // scroll inside it.
    setFixedSize(fittedWindowSize(QSize(kWidth, kHeight), availableScreenArea(parent ? parent->window() : nullptr)));
    setAccessibleName(QStringLiteral("Privacy Policy"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The scroll page supplies the content widget and column filled below; every label is parented
    // to that content, not to the sheet.
    auto *scroll = new ScrollPage(30, 20, this);
    // The text has no control in it: the area is the keyboard's way to scroll it, a
    // named stop with the focus ring.
    scroll->setAccessibleName(QStringLiteral("Privacy Policy text"));
    StatusStop::attach(scroll, 0, false);
    outer->addWidget(scroll);

    QWidget *content = scroll->content();
    QVBoxLayout *stack = scroll->contentColumn();

    // Title lines on the left, Close on the right, aligned to the top so it stays level with the
    // large title.
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new TextLabel(QStringLiteral("Privacy Policy"), systemFont(kLargeTitle, FontWeight::bold),
                                    Theme::textPrimary(), content));
    titles->addWidget(new TextLabel(QStringLiteral("Last Updated: January 24, 2026"), systemFont(kCaption),
                                    Theme::textSecondary(), content));
    header->addLayout(titles);
    header->addStretch(1);
    auto *close = new ControlButton(QStringLiteral("Close"), ControlButton::Style::bordered,
                                    ControlButton::Size::regular, content);
    // Clicking Close only emits closeRequested; the sheet does not hide or delete itself here.
    connect(close, &QAbstractButton::clicked, this, &PrivacyPolicyView::closeRequested);
    header->addWidget(close, 0, Qt::AlignTop);
    // Kept for closeButton().
    m_close = close;
    auto *headerBox = new QVBoxLayout;
    headerBox->setContentsMargins(0, 0, 0, 10);
    headerBox->addLayout(header);
    stack->addLayout(headerBox);
    stack->addWidget(divider(content));

    // One widget per section, in list order.
    for (const PolicySection &section : privacyPolicySections())
        stack->addWidget(sectionWidget(section, content));

    stack->addSpacing(10);
    stack->addWidget(divider(content));
    stack->addSpacing(10);
    auto *footer = new TextLabel(QStringLiteral("By using Tamlo, you agree to this Privacy Policy."),
                                 systemFont(kCaption), Theme::textSecondary(), content);
    footer->setAlignment(Qt::AlignCenter);
    footer->setWordWrap(true);
    stack->addWidget(footer);
    // The stretch takes any spare height, so text shorter than the viewport stays packed at the
    // top.
    stack->addStretch(1);
    scroll->setWidget(content);
}

void PrivacyPolicyView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A plain QWidget paints no background of its own, so the whole rect is filled with the
    // theme's background.
    painter.fillRect(rect(), Theme::background());
}

} // namespace tamlo

#include "moc_PrivacyPolicyView.cpp"
