#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace tamlo {

class SpringValue;

// What an update banner slot follows: the update state and the banner it shows.
// The updates component provides it (the banner's "Restart to update" and close
// buttons act on that component); a host without one never shows a banner.
class UpdateBannerSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~UpdateBannerSource() override;

    virtual bool hasAvailableUpdate() const = 0;
    virtual bool bannerDismissedThisSession() const = 0;
    // The banner, made each time it comes into view and deleted when it has gone.
    virtual QWidget *makeBanner(QWidget *parent) = 0;

signals:
    void hasAvailableUpdateChanged();
    void bannerDismissedThisSessionChanged();
};

// The banner shows while an update is known and the person has not dismissed it
// during this run.
bool isUpdateBannerVisible(bool hasAvailableUpdate, bool bannerDismissedThisSession);

// A place at the top of a column where the update banner comes and goes: it moves
// in from the top edge and fades in on a spring (response 0.4 s, damping 0.8), and
// leaves the same way. It takes no height while no banner is shown. The host's
// spacing around the banner is padding.
class UpdateBannerSlot : public QWidget
{
    Q_OBJECT
public:
    UpdateBannerSlot(UpdateBannerSource *source, QMargins padding, QWidget *parent = nullptr);
    ~UpdateBannerSlot() override;

    // The banner is meant to be shown (it may still be moving in).
    bool isBannerShown() const { return m_shown; }
    // The banner widget while it is in the slot, also while it moves out.
    QWidget *banner() const { return m_banner; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void place();
    int fullHeight() const;
    bool arrived() const;

    QPointer<UpdateBannerSource> m_source;
    QMargins m_padding;
    bool m_shown = false;
    QPointer<QWidget> m_banner;
    QPointer<QGraphicsOpacityEffect> m_fade;
    // 0: out of view above the slot, 1: in place.
    SpringValue *m_reveal;
};

} // namespace tamlo
