/*
 * Tests the section header: its title label, the icon that shifts it, and a trailing widget that
 * the header owns.
 */
#include "ui/components/SectionHeader.h"

#include "ViewTest.h"
#include "ui/components/Symbols.h"
#include "ui/components/TextLabel.h"

#include <QLabel>

using namespace tamlo;

namespace {

class Header : public test::ViewTest
{
protected:
    // Takes the first TextLabel child as the title.
    static TextLabel *titleLabel(const SectionHeader &header) { return header.findChild<TextLabel *>(); }
};

} // namespace

TEST_F(Header, ShowsTheTitleInCapitalsWithoutChangingIt)
{
    SectionHeader header(QStringLiteral("Completed Sessions"), QStringLiteral("checkmark.circle"));
    // The capitals come from the font; title() gives back the text as it was passed in.
    EXPECT_EQ(header.title(), QStringLiteral("Completed Sessions"));
    const QFont font = titleLabel(header)->font();
    EXPECT_EQ(font.capitalization(), QFont::AllUppercase);
    EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_DOUBLE_EQ(font.letterSpacing(), 0.5);
    EXPECT_EQ(font.pixelSize(), 12);
    // Plain text, so a title is never read as markup.
    EXPECT_EQ(titleLabel(header)->textFormat(), Qt::PlainText);
}

TEST_F(Header, WithoutIconTheTitleStartsAtTheLeadingEdge)
{
    SectionHeader header(QStringLiteral("Friends"));
    header.resize(300, header.sizeHint().height());
    header.show();
    EXPECT_FALSE(header.icon().has_value());
    EXPECT_EQ(titleLabel(header)->x(), 0);

    header.setIcon(QStringLiteral("person.2.fill"));
    EXPECT_EQ(header.icon(), QStringLiteral("person.2.fill"));
    EXPECT_GT(titleLabel(header)->x(), 0);
}

TEST_F(Header, TrailingWidgetSitsAtTheRightEnd)
{
    auto *count = new QLabel(QStringLiteral("3"));
    SectionHeader header(QStringLiteral("Friends"), QStringLiteral("person.2.fill"), count);
    header.resize(300, header.sizeHint().height());
    header.show();
    // The header takes the trailing widget as its child and puts its right edge at the header's
    // width of 300.
    EXPECT_EQ(count->parentWidget(), &header);
    EXPECT_EQ(count->x() + count->width(), 300);

    QPointer<QLabel> gone = count;
    header.setTrailing(nullptr);
    // Replacing the trailing widget deletes the old one, as the QPointer going null shows.
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(header.trailing(), nullptr);
}
