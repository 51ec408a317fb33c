#pragma once

#include "ui/mainwindow/MainWindowServices.h"
#include "ui/mainwindow/MainWindowState.h"

#include <QPointer>
#include <QWidget>

namespace tamlo {

class MainLayout;

// The root of the main window: shows the first-run face until onboarding was
// finished, then the sign-in view until someone is signed in, then the main layout,
// and follows both flags as they change. Past the first-run flow, the focus lands
// on the selected sidebar tab. It owns the window's view state, which
// starts afresh with every root and survives a sign-out and sign-in within it, and
// keeps the pending-request count from the friend service: after each change the
// service announces, a step on the main queue reads the count (bound to this root,
// so a step left over after the root has gone never runs).
class MainWindowView : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kMinimumSize{800, 500};
    static constexpr QSize kSignInMinimumSize{400, 500};

    explicit MainWindowView(MainWindowServices services, QWidget *parent = nullptr);
    ~MainWindowView() override;

    MainWindowState *state() const { return m_state; }
    const MainWindowServices &services() const { return m_services; }
    RootFace face() const { return m_face; }
    // The widget of the face on screen.
    QWidget *faceWidget() const { return m_faceWidget; }
    // The main layout while it is the face; null otherwise.
    MainLayout *mainLayout() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RootFace currentFace() const;
    void followFace();
    void focusSelectedTab();
    void schedulePendingCountUpdate();

    MainWindowServices m_services;
    MainWindowState *m_state;
    RootFace m_face = RootFace::onboarding;
    QPointer<QWidget> m_faceWidget;
};

} // namespace tamlo
