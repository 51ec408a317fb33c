#pragma once

#include "platform/UrlOpener.h"

#include <QList>

namespace tamlo::test {

// Records every address it is asked to open; opens nothing. setFails makes the
// desktop refuse.
class FakeUrlOpener final : public UrlOpener
{
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return !m_fails;
    }
    void setFails(bool fails) { m_fails = fails; }

    QList<QUrl> opened;

private:
    bool m_fails = false;
};

} // namespace tamlo::test
