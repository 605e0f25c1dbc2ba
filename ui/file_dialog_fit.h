#pragma once

class QFileDialog;
class QTreeView;

namespace pq {

// The file list's columns: sizes, types and dates as wide as their
// longest entry and their heading, names as wide as theirs but never so
// wide that the size beside them leaves the view; a narrow name column
// takes the room left.
void FitFileColumns(QTreeView& view);

// Keeps a file dialog's places and list fitted: as it shows, as each
// folder is listed or entered again, and as the list changes width. A
// listing widens the dialog, within its screen, until every column shows
// whole beside the names.
void KeepFileListFitted(QFileDialog& dialog, QTreeView& list);

} // namespace pq
