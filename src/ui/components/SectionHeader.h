#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace tamlo {

class SymbolIcon;
class TextLabel;

// A section's title row: an optional symbol, the title in capitals, and an optional
// trailing widget at the right end.
class SectionHeader : public QWidget
{
    Q_OBJECT
public:
    explicit SectionHeader(const QString &title, const std::optional<QString> &icon = std::nullopt,
                           QWidget *trailing = nullptr, QWidget *parent = nullptr);

    // The title as given; it shows in upper case.
    QString title() const;
    void setTitle(const QString &title);

    std::optional<QString> icon() const;
    void setIcon(const std::optional<QString> &icon);

    QWidget *trailing() const { return m_trailing; }
    // Replaces the trailing widget (the header takes ownership); null removes it.
    void setTrailing(QWidget *trailing);

private:
    QHBoxLayout *m_layout;
    SymbolIcon *m_icon;
    TextLabel *m_title;
    QPointer<QWidget> m_trailing;
};

} // namespace tamlo
