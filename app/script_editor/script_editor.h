#pragma once

#include "app/script_editor/software_display.h"
#include "platform/memory_room.h"
#include "scripting/script_library.h"
#include "scripting/script_palette.h"

#include <QPoint>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class QPushButton;
class QVBoxLayout;

namespace pq {

class NeonCube;
class ScriptContextMenu;
class ScriptReferencePanel;

// The script editor: a borderless window kept above the main window, with
// the script text over the neon cube, the insert palette, the library
// list, Open and Save as, and Run. It never runs a script itself: Run
// hands the text to runScript, and the window answers with updateProgress
// per command and exactly one finishRun per request. While a run is
// active the editor shrinks to a mini progress panel and refuses to close.
// Its captions are built in English, the keys the window's translation
// records, so that a language change can put them back and translate them
// anew.
class ScriptEditor : public QWidget {
    Q_OBJECT
public:
    // softwareDisplay tells, once at creation, whether the display draws
    // in software; then the cube stays off for good.
    explicit ScriptEditor(QWidget* owner, const std::function<bool()>& softwareDisplay = SoftwareDisplayInUse);
    ~ScriptEditor() override;

    // ---- What the window gives the editor ----
    // The run request (the memo's whole text, parsed without error).
    std::function<void(const QString& text)> runScript;
    // Cancel of a run: the window's Cancel.
    std::function<void()> cancelRun;
    // The window's effect, sliders, texture, frame, LUT and contour colour.
    std::function<InsertChoices()> currentChoices;
    // The image is centred again after a run.
    std::function<void()> recentreImage;
    // The editor was closed (the window drops the owner link).
    std::function<void()> closed;
    // Dialogs and boxes; tests replace them.
    std::function<QStringList()> chooseScriptFiles;
    std::function<QString(const QString& proposed)> chooseSaveFile;
    std::function<bool(const QString& path)> confirmOverwrite;
    std::function<void(const QString& text)> showMessage;
    // A yes/no question; none: yes.
    std::function<bool(const QString& question)> askYesNo;
    // Whether `bytes` more memory is there, asked before a script goes
    // into the memo; tests replace it.
    std::function<bool(qint64 bytes)> memoryRoomFor = [](qint64 bytes) { return platform::MemoryRoomFor(bytes); };
    // The reading of the chosen files, on a worker; tests replace it.
    std::function<ScriptImport(const QStringList& paths)> readScriptFiles = ImportScriptFiles;

    // ---- What the window calls ----
    void setCurrentState();
    void updateProgress(int step, int total, const QString& stepName);
    void finishRun(const QString& error);
    void resetToDefaultScript();
    Q_INVOKABLE void applyEditorTheme();
    void startCubeAnimation();
    void stopCubeAnimation();

    // ---- Commands (buttons and keys) ----
    void run();
    void cancel();
    // Reads the chosen files on a worker; their scripts join the list when
    // it is done (isImporting() until then), and a message names what was
    // left out.
    void importScripts();
    void saveAs();
    // Loads a library script, also the one the list already shows; asks
    // first when the text was edited since it was last loaded or saved.
    // False when the memo cannot show it (lines too many or too long for a
    // script, memory short): the status line says so.
    bool loadScript(int index);
    void insertLine(const QString& line);
    void enterMiniMode();
    void leaveMiniMode();
    void toggleReference();
    // The texts code sets (the window's title, the status) said again in
    // the language of the moment; the language change calls it after
    // translating the editor's captions, which are built in English.
    void relabel();
    // Its size at a new interface scale (called as its tree is scaled).
    Q_INVOKABLE void setInterfaceScale(double scale);

    // The window and its small panel while a script runs, in design units.
    static constexpr QSize kDesignSize{829, 768};
    static constexpr QSize kMiniDesignSize{344, 136};

    // How the status line reads: quiet grey, an error, or success.
    enum class StatusTone { Quiet, Error, Success };

    // ---- State ----
    bool isRunning() const { return running_; }
    bool isImporting() const { return importing_; }
    bool miniMode() const { return miniMode_; }
    QString currentFilePath() const { return currentFilePath_; }
    const std::vector<ScriptEntry>& scripts() const { return scripts_; }
    InsertChoices current() const { return current_; }
    QPlainTextEdit* memo() const { return memo_; }
    QLabel* statusLabel() const { return status_; }
    // The status in full; the label shows as much as its row holds.
    QString statusText() const { return statusText_; }
    QComboBox* scriptList() const { return scriptList_; }
    QComboBox* blendModeList() const { return blendModes_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* miniStatus() const { return miniStatus_; }
    QProgressBar* miniProgress() const { return miniProgress_; }
    NeonCube* cube() const { return cube_; }
    ScriptReferencePanel* reference() const { return reference_; }
    ScriptContextMenu* contextMenu() const { return contextMenu_; }
    QPushButton* button(const QString& name) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTopBar();
    QWidget* buildBottomBar();
    QWidget* buildPalette();
    QWidget* buildMiniPanel();
    void addInsertButton(QVBoxLayout* layout, const QString& name, const QString& caption, const QString& hint,
                         std::function<void()> action);
    void showBlendModes(QPushButton* anchor);
    void addImported(const ScriptImport& taken);
    // Puts a script's text into the memo as unedited. Else the English
    // words of why not (too many lines, a line too long, memory short): the
    // memo keeps its text, but is left empty when filling it failed.
    QString showScriptText(const QString& text);
    void refreshScriptList();
    // The status is kept as how to say it, so that a language change says
    // it anew: an English text translated when said, and what follows it.
    using StatusWords = std::function<QString()>;
    static StatusWords Words(const QString& english, const QString& tail = QString());
    void setStatus(StatusWords words, StatusTone tone);
    void sayStatus();
    void colorStatus();
    // The status as far as the label's room holds it: wrapped, else in a
    // smaller font, else cut short.
    void showStatusText();
    void setIdleControls();
    // The memo's text from now on counts as unedited.
    void markUnedited();
    bool edited() const;

    QFrame* background_ = nullptr;
    QWidget* memoArea_ = nullptr;
    NeonCube* cube_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    ScriptReferencePanel* reference_ = nullptr;
    ScriptContextMenu* contextMenu_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QComboBox* scriptList_ = nullptr;
    QComboBox* blendModes_ = nullptr;
    QFrame* miniPanel_ = nullptr;
    QLabel* miniStatus_ = nullptr;
    QProgressBar* miniProgress_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* scriptsLabel_ = nullptr;
    std::vector<QLabel*> groupCaptions_;

    std::vector<ScriptEntry> scripts_;
    InsertChoices current_;
    QString currentFilePath_;
    QString uneditedText_;
    StatusWords statusWords_;
    QString statusText_;
    int shownScript_ = -1; // the list's entry the memo was loaded from
    StatusTone statusTone_ = StatusTone::Quiet;
    bool fittingStatus_ = false;
    bool running_ = false;
    bool importing_ = false;
    // The import on its way: its worker fills it and tells the editor; the
    // watch looks at it now and then, should the telling find no memory.
    struct ImportOnItsWay;
    std::shared_ptr<ImportOnItsWay> import_;
    QTimer* importWatch_ = nullptr;
    void takeImport();
    bool miniMode_ = false;
    QSize savedSize_;
    QPoint dragOffset_;
    bool dragging_ = false;
};

} // namespace pq
