#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QFileDialog;
class QWidget;

namespace pq {

// The toolkit's stock dialogs (file, colour, print) at the interface size.
// Their texts come from the toolkit's catalogue (ToolkitTranslation).

// The file dialog's size in design units.
inline constexpr QSize kFileDialogSize{720, 480};

// A stock dialog in the interface font at the current scale, with icons
// and buttons to match; a non-empty `designSize` (design units) sizes it,
// within the screen it opens on, else its contents do, combo boxes as wide
// as their entries. The lists its fields complete from show in the theme's
// colours.
void FitToolkitDialog(QDialog& dialog, QSize designSize = {});

// A file dialog fitted as above at kFileDialogSize, whose list columns fit
// every folder it lists (KeepFileListFitted).
void FitFileDialog(QFileDialog& dialog);

// Runs a fitted file dialog that `setup` gives its mode and filters; the
// chosen files, none when cancelled. Memory that runs short while it is
// made and set up is told (ShortOfMemory) and counts as a cancel; the
// dialog is then left to its parent, as it writes its settings as it goes.
QStringList RunFileDialog(QWidget* parent, const QString& title, const QString& folder,
                          const std::function<void(QFileDialog& dialog)>& setup);

// A fitted file dialog for one existing file; empty when cancelled.
QString ChooseFileToOpen(QWidget* parent, const QString& title, const QString& folder, const QString& filter);

} // namespace pq
