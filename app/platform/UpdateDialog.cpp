/*
 * Builds the message box for an update check's result, choosing its text, icon and buttons from
 * the variant's alternative. presentInDialog takes ownership from the unique_ptr, shows the box
 * without blocking and turns the button that closed it into one Boolean.
 */
#include "app/platform/UpdateDialog.h"

#include <QAbstractButton>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace pellans {

std::unique_ptr<QMessageBox> makeUpdateDialog(const UpdateCheckResult& result) {
    auto dialog = std::make_unique<QMessageBox>();
    dialog->setWindowTitle(u"Pellans"_s);
    // The feed's texts reach the dialog; they are never read as markup.
    dialog->setTextFormat(Qt::PlainText);
    dialog->setText(updateCheckText(result));
    if (std::holds_alternative<UpdateAvailable>(result)) {
        dialog->setIcon(QMessageBox::Information);
        QPushButton* open = dialog->addButton(u"Open Download Page"_s, QMessageBox::AcceptRole);
        dialog->addButton(u"Later"_s, QMessageBox::RejectRole);
        dialog->setDefaultButton(open);
    } else {
        // The remaining two alternatives differ only in icon: up to date is informational, a
        // failed check is a warning.
        dialog->setIcon(std::holds_alternative<UpToDate>(result) ? QMessageBox::Information
                                                                 : QMessageBox::Warning);
        dialog->addButton(QMessageBox::Ok);
    }
    return dialog;
}

void presentInDialog(const UpdateCheckResult& result, std::function<void(bool)> done) {
    // After release, Qt owns the dialog through WA_DeleteOnClose, so it deletes itself once
    // closed.
    QMessageBox* dialog = makeUpdateDialog(result).release();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is the connection's context, so the lambda and its copy of done go away with it.
    // A close with no clicked button reports false.
    QObject::connect(dialog, &QMessageBox::finished, dialog, [dialog, done = std::move(done)] {
        const QAbstractButton* clicked = dialog->clickedButton();
        done(clicked &&
             dialog->buttonRole(const_cast<QAbstractButton*>(clicked)) == QMessageBox::AcceptRole);
    });
    // The application has no main window: the dialog comes to the front on its own.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace pellans
