#pragma once

#include "ui/components/PlainButton.h"

#include <QColor>

class QPainter;

namespace tamlo {

class ActivitySpinner;

// The colours of the Google sign-in button (sRGB).
namespace GoogleColors {
const QColor &blue();
const QColor &green();
const QColor &yellow();
const QColor &red();
const QColor &buttonText();
const QColor &buttonBorder();
// The focus ring inside the white button: the kit's light ring would not show on it.
const QColor &focusRing();
} // namespace GoogleColors

// What the button shows for the auth manager's loading flag.
struct SignInButtonPresentation
{
    bool enabled = true;
    bool showsSpinner = false;
    QString title;

    friend bool operator==(const SignInButtonPresentation &, const SignInButtonPresentation &) = default;
};
SignInButtonPresentation signInButtonPresentation(bool isLoading);

// The "G" badge: a ring of the four colours turning clockwise from the upper right,
// a white disc and the letter.
void paintGoogleBadge(QPainter &painter, const QRectF &rect);

// The white "Sign in with Google" button of the sign-in view and the onboarding:
// badge (or a spinner while loading) and title centred, 11 above and below. Enter,
// Return and Space press it; a ring inside its edge shows the keyboard's focus.
class GoogleSignInButton : public PlainButton
{
    Q_OBJECT
public:
    explicit GoogleSignInButton(double cornerRadius = 4, QWidget *parent = nullptr);

    // Loading disables the button and shows the spinner and "Signing in..."; a button
    // that had the focus takes it back when done.
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

    // A cap on the label's width; the button is never wider than that. 0: none.
    void setMaximumLabelWidth(int width);

    SignInButtonPresentation presentation() const { return signInButtonPresentation(m_loading); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF buttonRect() const;
    QSizeF markSize() const;
    void placeSpinner();

    double m_cornerRadius;
    bool m_loading = false;
    ActivitySpinner *m_spinner;
};

} // namespace tamlo
