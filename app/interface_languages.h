#pragma once

#include "ui/toolkit_translation.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QFrame;
class QLabel;

namespace pq {

class MainWindow;

// The interface languages of the main window: the language popup of the
// menu's "Language" entry, the language change with everything it
// relabels, the system language at start, and the export of the lists
// for translators.
class InterfaceLanguages : public QObject {
public:
    explicit InterfaceLanguages(MainWindow& window);

    // The popup, null until the "Language" entry first opens it.
    QFrame* popup() const { return popup_; }
    // The entry's click: makes the popup on first use, places it beside
    // the entry and shows or hides it.
    void languageMIClick();
    // A popup label picked: applies and saves its language, closes the menu.
    void langOptionClick(QLabel* option);

    // Puts the English texts back, then translates the window, the About
    // window and the script editor into `code`, relabels what code sets
    // itself and gives the toolkit's own dialogs the same language. A code outside the table gives English texts while the
    // current language is that code. Errors are logged and raised again.
    void switchLanguage(const QString& code);
    // The language of a locale name (the system's by default), or English;
    // saves nothing.
    void detectAndSetSystemLanguage(const QString& localeName);
    void detectAndSetSystemLanguage();
    // The setting "language" when set, else the system language.
    void applyStartupLanguage();

    // Writes the 14 lists into the "Languages" folder nearest above
    // `programFolder` (the program's own by default) and says where; with
    // no such folder nothing happens.
    void exportLanguages(const QString& programFolder);
    void exportLanguages();

    // The toolkit's catalogue of the current language.
    ToolkitTranslation& toolkit() { return toolkit_; }

private:
    void buildPopup();
    void switchSteps(const QString& code);
    void relabelCodeTexts();

    MainWindow& window_;
    QPointer<QFrame> popup_;
    ToolkitTranslation toolkit_;
};

} // namespace pq
