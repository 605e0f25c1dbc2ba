#pragma once

#include "gfx/image.h"

#include <QString>

namespace pq {

// Where a picture the program can no longer keep is saved: beside its
// source photo as NAME_recovered.png, else in `fallbackFolder` as
// Pastelloquin_recovered.png; a number is added while the name is taken,
// so that no file is replaced.
QString RescuePath(const QString& sourceFile, const QString& fallbackFolder);

// Saves the picture there as PNG. The note for the program's last line:
// where the picture went, or why it could not be saved.
QString RescuePicture(const gfx::Image& picture, const QString& sourceFile, const QString& fallbackFolder);

// The user's pictures folder, else the home folder.
QString RescueFolder();

class Document;

// The document's result, saved as above when it holds unsaved changes:
// the note for the last line, empty when there was nothing to keep.
QString KeepUnsavedPicture(const Document& document, const QString& fallbackFolder);

} // namespace pq
