#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;

namespace tamlo {

// One titled section of the privacy policy. The content marks emphasis with double
// asterisks ("**Focus Sessions**: deleted after 365 days").
struct PolicySection
{
    QString title;
    QString content;
};

// The built-in policy: its eight sections, in order.
const QList<PolicySection> &privacyPolicySections();

// A section's content as the sheet shows it: every character escaped, the text
// between double asterisks in bold (the asterisks not shown), line breaks kept.
// The policy is our own constant text; nothing from outside passes through here.
QString policyContentHtml(const QString &content);

// The content as words for screen readers: the asterisks removed.
QString policyContentPlain(const QString &content);

// The privacy policy, a fixed 700 by 800 sheet whose text scrolls inside it: the
// title, the policy's date, the eight sections, a footer and "Close". Nothing is
// loaded; the texts are built in.
class PrivacyPolicyView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 700;
    static constexpr int kHeight = 800;

    explicit PrivacyPolicyView(QWidget *parent = nullptr);

    QAbstractButton *closeButton() const { return m_close; }

signals:
    // "Close": the sheet's host closes it.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractButton *m_close;
};

} // namespace tamlo
