/*
 * Shows a modal warning whose title and headline are both kTitle, and reports which button ended
 * it.
 */
#include "app/ReauthenticationAlert.h"

#include <QMessageBox>
#include <QPushButton>

namespace tamlo {

ReauthenticationAlert::Choice ReauthenticationAlert::run()
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(kTitle);
    box.setTextFormat(Qt::PlainText);
    box.setText(kTitle);
    box.setInformativeText(kText);
    QPushButton *signIn = box.addButton(kSignInButton, QMessageBox::AcceptRole);
    box.addButton(kCancelButton, QMessageBox::RejectRole);
    box.setDefaultButton(signIn);
    box.exec();
    // Any ending other than the Sign In button, including closing the box, counts as cancel.
    return box.clickedButton() == signIn ? Choice::signIn : Choice::cancel;
}

} // namespace tamlo
