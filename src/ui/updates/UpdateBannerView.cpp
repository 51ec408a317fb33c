/*
 * Shows the update banner: a coloured dot, wrapping text, a "Restart to update" button and a close
 * button in one rounded, bordered box. updateBannerContent decides the text, whether install is
 * offered and whether the banner is a warning. Download, install or restart progress comes first,
 * then a refused update, then the plain status. The view rebuilds its content in refresh(), once
 * at construction and again whenever the manager signals a change. Clicks on the two buttons go to
 * the callbacks given at construction.
 */
#include "ui/updates/UpdateBannerView.h"

#include "ui/components/FocusRing.h"
#include "ui/components/Painting.h"
#include "ui/components/PlainButton.h"
#include "ui/components/Symbols.h"
#include "ui/components/Theme.h"
#include "ui/components/Typography.h"
#include "updates/UpdateNotificationManager.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tamlo {

namespace {

// Gap between dot, text and buttons, the inner padding around the row, the dot's diameter and the
// close button's side.
constexpr int kSpacing = 10;
constexpr int kPaddingX = 14;
constexpr int kPaddingY = 10;
constexpr int kDot = 8;
constexpr int kCloseFrame = 18;

QString installTitle()
{
    return QStringLiteral("Restart to update");
}

// "Restart to update": white 11 semibold on an accent capsule, 10 by 5 padding.
class InstallButton final : public PlainButton
{
public:
    explicit InstallButton(QWidget *parent)
        : PlainButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setText(installTitle());
        setFont(systemFont(11, FontWeight::semibold));
        setAccessibleName(installTitle());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Text width plus 10 on each side, text height plus 5 above and below, rounded up.
        return {int(std::ceil(metrics.horizontalAdvance(text()))) + 20, int(std::ceil(metrics.height())) + 10};
    }
    // With the fixed policy, the button never shrinks below its text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The capsule is inset one pixel on each side. Half its height as the radius makes the
        // ends semicircular.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        // A pressed button shows the deeper accent.
        painter.fillPath(capsule, isDown() ? Theme::accentDeep() : Theme::accent());
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(box, Qt::AlignCenter, text());
        if (showsFocusRing())
            tamlo::paintFocusRing(painter, capsule);
    }
};

// The close button: "xmark" 9 semibold in the muted colour on a raised circle.
class CloseButton final : public PlainButton
{
public:
    explicit CloseButton(QWidget *parent)
        : PlainButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(kCloseFrame, kCloseFrame);
        setAccessibleName(QStringLiteral("Close"));
        setAccessibleDescription(QStringLiteral("Hides the update banner until the next update"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        // The half-pixel inset keeps the antialiased edge of the circle inside the 18-pixel frame.
        circle.addEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.fillPath(circle, Theme::surfaceRaised());
        paintSymbol(painter, rect(), QStringLiteral("xmark"), 9, Theme::textMuted());
        if (showsFocusRing())
            tamlo::paintFocusRing(painter, circle);
    }
};

// The dot before the text.
class Dot final : public QWidget
{
public:
    explicit Dot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(kDot, kDot);
    }

    void setColor(const QColor &color)
    {
        // An unchanged colour causes no repaint.
        if (color == m_color)
            return;
        m_color = color;
        update();
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color = SystemColors::green();
};

// The banner's text: wrapped at word boundaries, or anywhere inside a word too long
// for the row (a long version number), so nothing is cut or overlapped. Screen
// readers read it as the widget's name.
class WrappedText final : public QWidget
{
public:
    explicit WrappedText(QWidget *parent)
        : QWidget(parent)
    {
        setFont(systemFont(12, FontWeight::medium));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Height-for-width lets the row grow taller when the text wraps.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // The preferred width is the whole text on one line.
        const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text)));
        return {width, heightForWidth(width)};
    }
    // A zero minimum width lets the row squeeze the text, which then wraps instead of pushing the
    // buttons out.
    QSize minimumSizeHint() const override { return {0, heightForWidth(sizeHint().width())}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // At least one line, so an empty text still takes one line of height. Example: line
        // spacing 15.2 with two lines gives ceil(30.4) = 31.
        return int(std::ceil(QFontMetricsF(font()).lineSpacing() * double(qMax<qsizetype>(1, lines(width).size()))));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Theme::textPrimary());
        painter.setFont(font());
        const QFontMetricsF metrics(font());
        const QStringList shown = lines(width());
        // Centred in the height the row gave.
        double y = (height() - metrics.lineSpacing() * double(shown.size())) / 2 + metrics.ascent();
        for (const QString &line : shown) {
            painter.drawText(QPointF(0, y), line);
            y += metrics.lineSpacing();
        }
    }

private:
    QStringList lines(int width) const
    {
        QStringList out;
        QTextLayout layout(m_text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Any width of 0 or less is laid out as 1, so each line still takes at least one
            // character.
            line.setLineWidth(qMax(1, width));
            // Trimming drops the spaces left at each break.
            out.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return out;
    }

    QString m_text;
};

} // namespace

QString updateBannerText(const UpdateStatus &status)
{
    // Without a known version, the text is the generic one.
    if (const auto version = status.availableVersion())
        return QStringLiteral("Tamlo ") + *version + QStringLiteral(" is available");
    return QStringLiteral("A new update is available");
}

UpdateBannerContent updateBannerContent(const UpdateStatus &status, bool canInstallUpdates)
{
    return {updateBannerText(status), canInstallUpdates};
}

UpdateBannerContent updateBannerContent(const UpdateStatus &status, bool canInstallUpdates,
                                        const std::optional<UpdateProgress> &progress,
                                        const std::optional<UpdateRefusal> &refusal)
{
    if (progress) {
        const QString name = QStringLiteral("Tamlo ") + progress->version;
        switch (progress->step) {
        case UpdateProgress::Step::downloading:
            // Integer percent, clamped to 0–100. For example, 3 000 000 of 12 000 000 bytes shows
            // 25 %, and 99.9 % shows as 99. An unknown or zero total shows no percent.
            return {progress->total > 0
                        ? QStringLiteral("Downloading %1… %2%")
                              .arg(name)
                              .arg(std::clamp<qint64>(progress->received * 100 / progress->total, 0, 100))
                        : QStringLiteral("Downloading %1…").arg(name),
                    false};
        case UpdateProgress::Step::installing:
            return {QStringLiteral("Checking and installing %1…").arg(name), false};
        case UpdateProgress::Step::restarting:
            return {name + QStringLiteral(" is installed. Tamlo restarts in a moment."), false};
        }
    }
    // Progress takes precedence over a refusal. Both hide the install button, and the refusal's
    // content also sets the third value.
    if (refusal)
        return {QStringLiteral("Tamlo %1 was not installed: %2").arg(refusal->version, refusal->reason), false, true};
    return updateBannerContent(status, canInstallUpdates);
}

UpdateBannerView::UpdateBannerView(UpdateNotificationManager *updateManager, std::function<void()> onInstall,
                                   std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent)
    , m_updateManager(updateManager)
    , m_onInstall(std::move(onInstall))
    , m_onDismiss(std::move(onDismiss))
{
    setAccessibleName(QStringLiteral("Update available"));
    auto *row = new QHBoxLayout(this);
    // The margins add kOuterPadding, so the row sits inside the box that paintEvent insets by the
    // same amount.
    row->setContentsMargins(kOuterPadding + kPaddingX, kPaddingY, kOuterPadding + kPaddingX, kPaddingY);
    row->setSpacing(kSpacing);
    m_dot = new Dot(this);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_text = new WrappedText(this);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    m_installButton = new InstallButton(this);
    row->addWidget(m_installButton, 0, Qt::AlignVCenter);
    m_closeButton = new CloseButton(this);
    row->addWidget(m_closeButton, 0, Qt::AlignVCenter);
    setTabOrder(m_installButton, m_closeButton);

    connect(m_installButton, &QAbstractButton::clicked, this, [this] {
        // An empty callback makes the click do nothing.
        if (m_onInstall)
            m_onInstall();
    });
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    // Without a manager, there are no signals, and refresh() shows the generic text with no
    // install button.
    if (m_updateManager) {
        connect(m_updateManager, &UpdateNotificationManager::updateStatusChanged, this, &UpdateBannerView::refresh);
        connect(m_updateManager, &UpdateNotificationManager::installAvailabilityChanged, this,
                &UpdateBannerView::refresh);
        connect(m_updateManager, &UpdateNotificationManager::bannerNewsChanged, this, &UpdateBannerView::refresh);
    }
    // Fills text, button and dot before the first show.
    refresh();
}

UpdateBannerView::~UpdateBannerView() = default;

void UpdateBannerView::refresh()
{
    m_content = m_updateManager
                    ? updateBannerContent(m_updateManager->updateStatus(), m_updateManager->canInstallUpdates(),
                                          m_updateManager->installProgress(), m_updateManager->refusedUpdate())
                    : updateBannerContent(UpdateStatus::unknown(), false);
    // The casts hold because the constructor creates m_text as WrappedText and m_dot as Dot.
    static_cast<WrappedText *>(m_text)->setText(m_content.text);
    m_installButton->setVisible(m_content.offersInstall);
    static_cast<Dot *>(m_dot)->setColor(accentColor());
    update();
}

QColor UpdateBannerView::accentColor() const
{
    // Orange only for content flagged as a warning, green otherwise. The dot and the border share
    // this colour.
    return m_content.warning ? SystemColors::orange() : SystemColors::green();
}

QColor UpdateBannerView::dotColor() const
{
    return static_cast<Dot *>(m_dot)->color();
}

void UpdateBannerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box is inset horizontally by kOuterPadding only.
    const QRectF box = QRectF(rect()).adjusted(kOuterPadding, 0, -kOuterPadding, 0);
    QPainterPath shape;
    shape.addRoundedRect(box, kCornerRadius, kCornerRadius);
    painter.fillPath(shape, Theme::surface());
    // A 1-point border inside the same shape.
    QPainterPath inner;
    // A 1-pixel pen on a path inset by half a pixel, with the radius reduced by half a pixel,
    // stays inside the filled shape.
    inner.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5, kCornerRadius - 0.5);
    painter.setPen(QPen(withOpacity(accentColor(), 0.2), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(inner);
}

} // namespace tamlo

#include "moc_UpdateBannerView.cpp"
