/*
 * Builds a UserDialogs whose callbacks show message boxes and file dialogs parented to one widget,
 * and decides whether a save may replace an existing file. The helpers set up a QFileDialog
 * through RunFileDialog, splitting a ';;'-separated filter string into name filters. The save
 * dialogs turn off Qt's overwrite question so that confirmOverwrite can ask instead, and they keep
 * only the first chosen path, or an empty string when the list is empty.
 */
#include "workspace/user_dialogs.h"

#include "ui/message_box.h"
#include "ui/toolkit_dialogs.h"
#include "ui/translate.h"
#include "workspace/image_files.h"

#include <QFileDialog>
#include <QFileInfo>

namespace pq {
namespace {

QStringList OpenFilesDialog(QWidget* parent, const QString& title, const QString& filter)
{
    return RunFileDialog(parent, title, QString(), [&](QFileDialog& dialog) {
        dialog.setFileMode(QFileDialog::ExistingFiles);
        // A filter string such as "Images (*.png);;All (*)" becomes two filters, and an empty
        // string becomes one empty filter.
        dialog.setNameFilters(filter.split(QStringLiteral(";;")));
    });
}

QString SaveDataDialog(QWidget* parent, const QString& title, const QString& filter, const QString& suffix)
{
    return RunFileDialog(parent, title, QString(), [&](QFileDialog& dialog) {
               dialog.setAcceptMode(QFileDialog::AcceptSave);
               dialog.setFileMode(QFileDialog::AnyFile);
               // The program asks before replacing a file itself.
               dialog.setOption(QFileDialog::DontConfirmOverwrite);
               dialog.setNameFilters(filter.split(QStringLiteral(";;")));
               // A name typed without an extension gets this suffix.
               dialog.setDefaultSuffix(suffix);
           })
        .value(0);
}

QString SaveImageDialog(QWidget* parent, const QString& title, const QString& proposal, int filterIndex)
{
    return RunFileDialog(parent, title, QString(), [&](QFileDialog& dialog) {
               dialog.setAcceptMode(QFileDialog::AcceptSave);
               dialog.setFileMode(QFileDialog::AnyFile);
               dialog.setOption(QFileDialog::DontConfirmOverwrite);
               const QStringList filters = SaveDialogFilters();
               dialog.setNameFilters(filters);
               // filterIndex counts from 1. An index of 0, or one past the end of the list, gives
               // an empty filter name to select.
               dialog.selectNameFilter(filters.value(filterIndex - 1));
               dialog.setDefaultSuffix(QStringLiteral("jpg"));
               const QFileInfo info(proposal);
               // A bare name such as "a.jpg" has the path ".", so the dialog's directory stays as
               // it is. With "pics/a.jpg" the dialog opens in "pics" with "a.jpg" filled in.
               if (info.path() != QLatin1String("."))
                   dialog.setDirectory(info.path());
               dialog.selectFile(info.fileName());
           })
        .value(0);
}

} // namespace

UserDialogs UserDialogs::ForWindow(QWidget* parent)
{
    UserDialogs dialogs;
    // Each callback captures the parent pointer, so every later call parents its dialog to this
    // widget.
    dialogs.askYesNo = [parent](const QString& text) { return AskYesNoBox(parent, text); };
    dialogs.showMessage = [parent](const QString& text) { ShowMessageBox(parent, text); };
    dialogs.openFile = [parent](const QString& title, const QString& filter) {
        return ChooseFileToOpen(parent, title, QString(), filter);
    };
    dialogs.openFiles = [parent](const QString& title, const QString& filter) {
        return OpenFilesDialog(parent, title, filter);
    };
    dialogs.saveImageFile = [parent](const QString& title, const QString& proposal, int filterIndex) {
        return SaveImageDialog(parent, title, proposal, filterIndex);
    };
    dialogs.saveDataFile = [parent](const QString& title, const QString& filter, const QString& suffix) {
        return SaveDataDialog(parent, title, filter, suffix);
    };
    return dialogs;
}

bool UserDialogs::confirmOverwrite(const QString& fileName) const
{
    const QFileInfo info(fileName);
    // A missing file needs no question, so the save goes ahead.
    if (!info.exists())
        return true;
    QString question = Translate(QStringLiteral("The file \"%s\" already exists. Replace it?"));
    // The placeholder is filled after translation, with the name part only: "/tmp/x/a.png" appears
    // as "a.png".
    question.replace(QStringLiteral("%s"), info.fileName());
    return ask(question);
}

} // namespace pq
