/*
 * Builds the ordered list of scenes that the caption sweep walks through in a running main window.
 * Each scene has a name, an opening step and a closing step. The opening step drives the window as
 * a user would and returns the widget to check, or null when there is nothing to look at. The
 * closing step undoes what the opening step changed. SceneState carries what must outlast the gap
 * between opening and closing: the kept effect, the message box, the kept result image and the
 * splash. Order matters: several scenes leave their closing empty and rely on the next scene to
 * close what they opened, for example the print window, the combine panel, the frame selector, the
 * batch panel and the script run.
 */
#include "caption_fit_scenes.h"

#include "event_loop.h"

#include "app/batch_mode.h"
#include "app/document_panels.h"
#include "app/donation_box.h"
#include "app/editing_tools.h"
#include "app/info_boxes.h"
#include "app/interface_languages.h"
#include "app/interface_zoom.h"
#include "app/left_panel.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/manual_brush.h"
#include "app/panel_host.h"
#include "app/script_editor/script_context_menu.h"
#include "app/script_editor/script_editor.h"
#include "app/script_editor/script_reference_panel.h"
#include "app/splash.h"
#include "app/startup.h"
#include "app/title_bar.h"
#include "app/tool_bar.h"
#include "app/update_box.h"
#include "app/zoom_window.h"
#include "panels/color_button.h"
#include "panels/combine_panel.h"
#include "panels/frame_selector.h"
#include "panels/overlay_host.h"
#include "ui/interface_scale.h"
#include "ui/message_box.h"
#include "ui/translate.h"
#include "ui/widgets/icon_button.h"
#include "workspace/canvas_area.h"
#include "workspace/crop_tool.h"
#include "workspace/document.h"
#include "workspace/drop_zone.h"
#include "workspace/effect_lists.h"
#include "workspace/effect_panel.h"
#include "workspace/gallery_part.h"
#include "workspace/gallery_strip.h"
#include "workspace/gallery_tiles.h"
#include "workspace/image_files.h"
#include "workspace/preview_pane.h"
#include "workspace/preview_panel.h"
#include "workspace/print_window.h"
#include "workspace/text_tool.h"
#include "workspace/text_window.h"
#include "workspace/user_dialogs.h"

#include "caption_fit_checks.h"
#include "event_loop.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QEnterEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace fitcheck {
namespace {

using pq::MainWindow;

// A run's step as the editor shows it: the example script's first effect.
constexpr char kScriptStep[] = "EFFECT Watercolor 30 40 40 100 20";
// The splash once every fade-in has ended (the logo and the version after
// 3.6 s) and before it fades out (after 4 s).
constexpr double kSplashStandingMs = 3600;


// The file dialogs open in a folder of photos named as cameras name them,
// whatever folder the test runs in (a build folder's long target names are
// no caption of ours). One folder for the whole sweep: the dialogs return
// to the folder they last showed.
QString PhotoFolder()
{
    // One temporary folder for the whole process: a function-local static, made on the first call
    // and removed when the program ends, as QTemporaryDir removes its folder by default.
    static const QTemporaryDir folder;
    // The static's initialiser runs once, so the folder is filled only on the first call; the
    // lambda's result is just whether the subfolder was made.
    static const bool filled = [] {
        // Opening for writing creates each file empty; each temporary QFile closes at the end of
        // its statement.
        for (const char* name : {"IMG_2041.jpg", "IMG_2042.jpg", "lighthouse.png"})
            QFile(folder.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
        // A file list shows a long name and a size whole.
        QFile holiday(folder.filePath(QStringLiteral("Lighthouse at dusk, northern pier.jpg")));
        // If the file cannot be opened, it is simply left out; otherwise resizing gives it 631234
        // bytes, so the list shows a size that is not zero.
        if (holiday.open(QIODevice::WriteOnly))
            holiday.resize(631234);
        // A subfolder, so the file list holds a folder beside the files.
        return QDir(folder.path()).mkdir(QStringLiteral("Holidays"));
    }();
    // The flag is never read; it exists only so that the filling runs.
    Q_UNUSED(filled);
    return folder.path();
}

// Switches the current folder to the photo folder for as long as it lives and puts the previous
// one back on destruction, on any way out of the scope; copying is deleted so the old folder is
// restored only once.
class InPhotoFolder {
public:
    InPhotoFolder() : previous_(QDir::currentPath()) { QDir::setCurrent(PhotoFolder()); }
    ~InPhotoFolder() { QDir::setCurrent(previous_); }
    InPhotoFolder(const InPhotoFolder&) = delete;
    InPhotoFolder& operator=(const InPhotoFolder&) = delete;

private:
    QString previous_;
};
// Null if no script editor has been made yet, or if the panel held there is not a ScriptEditor.
pq::ScriptEditor* Editor(MainWindow* w)
{
    return qobject_cast<pq::ScriptEditor*>(w->panels().scriptEditor.data());
}

// A missing or hidden combo gives null, so the scene has nothing to check; otherwise the list is
// opened, and its top-level popup window, not the view, is what the checks are given.
QWidget* PopupOf(QComboBox* combo)
{
    if (!combo || !combo->isVisible())
        return nullptr;
    combo->showPopup();
    return combo->view()->window();
}

// Accepts null, so a scene's closing step can run even when its opening step found no combo.
void HidePopup(QComboBox* combo)
{
    if (combo)
        combo->hidePopup();
}

// The panel shown in the overlay, if an overlay is open and its panel is of type Panel; null in
// every other case.
template <typename Panel>
Panel* OpenPanel(MainWindow* w)
{
    return w->panels().overlay() ? qobject_cast<Panel*>(w->panels().overlay()->panel()) : nullptr;
}

// Selects an effect as its list's click does.
void Select(MainWindow* w, int number)
{
    // Effect numbers hold the family in the hundreds and the place in the units: 302 selects (3,
    // 2), and 500 selects (5, 0).
    w->selectListedEffect(number / 100, number % 100);
}

// The effects whose settings show more than the five sliders.
struct OptionScene {
    // The scene's name, as the sweep reports it.
    const char* name;
    // The effect number, split by Select into family and place.
    int effect;
};
// Three effects whose settings hold extra rows; each becomes one scene.
constexpr OptionScene kOptionScenes[] = {
    {"custom brushes", 302}, // Oil pastel: "Load custom brushes" and "Reset brushes"
    {"LUT box", 404},
    {"shape contours", 500}, // Mosaic, with the contour colour window
};

// Adds five effect-list scenes, one per family, each checking the left panel with only that family
// open. It then adds one scene per option effect, each checking the effect panel after selecting
// the effect and switching on its extra rows.
void AddEffectScenes(std::vector<Scene>& scenes, SceneState* s)
{
    MainWindow* w = s->window;
    // Families 1 to 5 map to expandOnly(0) to expandOnly(4).
    for (int family = 1; family <= 5; ++family)
        scenes.push_back({QStringLiteral("effect list %1").arg(family),
                          [w, family] {
                              w->effectLists().expandOnly(family - 1);
                              return static_cast<QWidget*>(&w->leftPanel());
                          },
                          [w] { w->effectLists().expandOnly(w->document().selectedEffect / 100 - 1); }});
    for (const OptionScene& option : kOptionScenes) {
        const int number = option.effect;
        scenes.push_back({QString::fromLatin1(option.name),
                          [s, w, number]() -> QWidget* {
                              // Saved in SceneState, because the closing lambda is a separate call
                              // and must reselect this effect.
                              s->keptEffect = w->document().selectedEffect;
                              Select(w, number);
                              w->effectLists().expandOnly(number / 100 - 1);
                              pq::EffectPanel& panel = w->effectPanel();
                              // isVisibleTo asks whether the box would show with the panel, so the
                              // check does not depend on whether the panel itself is on screen
                              // yet.
                              if (panel.customBrushesBox()->isVisibleTo(&panel)) {
                                  // As after brushes were loaded: both buttons.
                                  w->document().customSheet(pq::BrushSheetChoice::Pastel)->on = true;
                                  panel.showSelectedEffect();
                              }
                              // toggleContours flips the setting, so it is called only when
                              // contours are off; the closing step calls it only when they are on.
                              if (panel.contourRow()->isVisibleTo(&panel) && !w->document().drawContours.load())
                                  panel.toggleContours();
                              // The contour colour window shows no text.
                              return static_cast<QWidget*>(&panel);
                          },
                          [s, w] {
                              // Undoes the opening in reverse: contours off if on, the pastel
                              // sheet cleared, then the kept effect and its family restored.
                              pq::EffectPanel& panel = w->effectPanel();
                              if (w->document().drawContours.load())
                                  panel.toggleContours();
                              w->document().customSheet(pq::BrushSheetChoice::Pastel)->on = false;
                              Select(w, s->keptEffect);
                              w->effectLists().expandOnly(s->keptEffect / 100 - 1);
                          }});
    }
}

// Adds the gallery, its magnifier and its context menu. All three share an opening step that fills
// and expands the gallery, and a closing step that collapses it.
void AddGalleryScenes(std::vector<Scene>& scenes, MainWindow* w)
{
    const auto openGallery = [w] {
        pq::GalleryPart& gallery = w->gallery();
        // Tiles are added only while there are fewer than two, so every scene after the first
        // reuses the same two tiles.
        if (gallery.tileCount() < 2) {
            gallery.addTile(w->document().sourceImage, true, QStringLiteral("lighthouse.jpg"));
            gallery.addTile(w->document().resultImage, false, QString());
            // Thumbnails are made on a worker.
            testloop::ProcessUntil([&gallery] {
                gallery.syncWithStore();
                for (int i = 0; i < gallery.tileCount(); ++i)
                    if (!gallery.tile(i)->hasThumbnail())
                        return false;
                return true;
            });
        }
        // toggleGallery flips the strip, so it is called only in the state that needs changing;
        // closeGallery does the same the other way.
        if (!w->canvasArea().galleryStrip()->isExpanded())
            w->canvasArea().toggleGallery();
    };
    const auto closeGallery = [w] {
        if (w->canvasArea().galleryStrip()->isExpanded())
            w->canvasArea().toggleGallery();
    };
    scenes.push_back({QStringLiteral("gallery"),
                      [w, openGallery] {
                          openGallery();
                          return static_cast<QWidget*>(&w->canvasArea());
                      },
                      closeGallery});
    // Returns the whole window, because the lens floats over it rather than inside the canvas
    // area.
    Scene magnifier{QStringLiteral("gallery magnifier"),
                    [w, openGallery]() -> QWidget* {
                        openGallery();
                        pq::GalleryTile* tile = w->gallery().tile(0);
                        // The tile is entered and the mouse moved over it, as hovering does, so
                        // that the lens appears; the closing step leaves the tile again.
                        w->gallery().tileEntered(tile);
                        w->gallery().tileMoved(tile, QPointF(0.5, 0.5));
                        return w;
                    },
                    [w, closeGallery] {
                        w->gallery().tileLeft(w->gallery().tile(0));
                        closeGallery();
                    },
                    // A lens without text, in the theme's colours.
                    Varies::ByTheme};
    // The whole lens in the window, beside the tile it magnifies.
    magnifier.floating = [w] {
        // The lens is checked as a floating part: inside the window, and covering nothing of tile
        // 0.
        return QList<Floating>{{w->gallery().magnifier(), {w->gallery().tile(0)}}};
    };
    scenes.push_back(magnifier);
    scenes.push_back({QStringLiteral("gallery menu"),
                      [w, openGallery]() -> QWidget* {
                          openGallery();
                          // The mouse stays on the menu it opened, however
                          // long the look takes.
                          pq::GalleryContextMenu* menu = w->gallery().contextMenu();
                          // Replaces the menu's source of the mouse position with its own centre;
                          // the closing step sets it back to QCursor::pos.
                          menu->cursorPos = [menu] { return menu->mapToGlobal(menu->rect().center()); };
                          pq::GalleryTile* tile = w->gallery().tile(0);
                          // A right press 30 pixels into the tile, in global coordinates, opens
                          // the menu there.
                          w->gallery().tileRightPressed(tile, tile->mapToGlobal(QPoint(30, 30)));
                          return static_cast<QWidget*>(menu);
                      },
                      [w, closeGallery] {
                          w->gallery().contextMenu()->dismiss();
                          w->gallery().contextMenu()->cursorPos = [] { return QCursor::pos(); };
                          closeGallery();
                      }});
}

void AddScriptEditorScenes(std::vector<Scene>& scenes, MainWindow* w)
{
    // Shared opening for every editor scene: shows the editor and returns it, or null if none
    // exists.
    const auto editor = [w] {
        w->panels().showScriptEditor();
        pq::ScriptEditor* e = Editor(w);
        // Above 150 % the window is laid out at a scale the zoom does not
        // offer (100 % on a monitor of twice the density); the editor,
        // which takes the zoom's scale when it shows, follows the window.
        if (e && std::abs(pq::WidgetScale(e) - pq::InterfaceScale()) > 0.01) {
            // Scales the editor's tree to the interface scale and its size by the same ratio: at
            // an interface scale of 2 and an editor scale of 1, a 600×400 editor becomes 1200×800.
            const double ratio = pq::InterfaceScale() / pq::WidgetScale(e);
            pq::ScaleWidgetTree(e, pq::InterfaceScale());
            e->resize(int(std::nearbyint(e->width() * ratio)), int(std::nearbyint(e->height() * ratio)));
        }
        return e;
    };
    scenes.push_back({QStringLiteral("script editor"), [editor] { return static_cast<QWidget*>(editor()); },
                      [w] {
                          if (w->panels().scriptEditor)
                              w->panels().scriptEditor->hide();
                      }});
    scenes.push_back({QStringLiteral("script reference"),
                      [editor] {
                          pq::ScriptEditor* e = editor();
                          // The reference panel toggles, so the closing step toggles it once more
                          // to hide it.
                          e->toggleReference();
                          return static_cast<QWidget*>(e);
                      },
                      [w] { Editor(w)->toggleReference(); }});
    scenes.push_back({QStringLiteral("script list"), [editor] { return PopupOf(editor()->scriptList()); },
                      [w] { HidePopup(Editor(w)->scriptList()); }});
    scenes.push_back({QStringLiteral("blend modes"),
                      [editor] {
                          pq::ScriptEditor* e = editor();
                          // The button opens the blend-mode list; its popup window is what gets
                          // checked.
                          e->button(QStringLiteral("BtnInsBlend"))->click();
                          return e->blendModeList()->view()->window();
                      },
                      [w] {
                          // The list is closed, then hidden, since the button showed it.
                          Editor(w)->blendModeList()->hidePopup();
                          Editor(w)->blendModeList()->hide();
                      }});
    // Opened at the script's far corner: it must move back inside.
    Scene menu{QStringLiteral("script context menu"),
               [editor]() -> QWidget* {
                   QWidget* text = editor()->memo()->viewport();
                   // A right click 2 pixels inside the bottom-right corner of the script's text
                   // area.
                   QTest::mouseClick(text, Qt::RightButton, {}, text->rect().bottomRight() - QPoint(2, 2));
                   return editor()->contextMenu();
               },
               [w] { Editor(w)->contextMenu()->hide(); }};
    // With an empty list of controls, the menu only has to lie inside the window.
    menu.floating = [w] { return QList<Floating>{{Editor(w)->contextMenu(), {}}}; };
    scenes.push_back(menu);
    // A run: the mini panel, then the whole editor while it runs, then its
    // end, with and without an error.
    scenes.push_back({QStringLiteral("script run"),
                      [editor] {
                          pq::ScriptEditor* e = editor();
                          // Run is pressed once the editor stands, its
                          // captions fitted as it opened.
                          QApplication::processEvents();
                          // The script hook is swapped for one that does nothing, so run() puts
                          // the editor in its running look without running anything; the real hook
                          // is put back at once.
                          auto start = std::move(e->runScript);
                          e->runScript = [](const QString&) {};
                          e->run();
                          e->runScript = std::move(start);
                          // Step 3 of 16, with the step's text.
                          e->updateProgress(3, 16, QString::fromLatin1(kScriptStep));
                          return static_cast<QWidget*>(e);
                      },
                      [] {}});
    scenes.push_back({QStringLiteral("script running"),
                      [editor] {
                          pq::ScriptEditor* e = editor();
                          // The same run, shown in the full editor rather than the mini panel.
                          e->leaveMiniMode();
                          return static_cast<QWidget*>(e);
                      },
                      [w] { Editor(w)->finishRun(QString()); }});
    // Opens nothing new: it checks the editor as the previous scene left it, and closes nothing,
    // so the next scene can end the run with an error.
    scenes.push_back({QStringLiteral("script done"), [editor] { return static_cast<QWidget*>(editor()); }, [] {}});
    scenes.push_back({QStringLiteral("script error"),
                      [editor] {
                          pq::ScriptEditor* e = editor();
                          // Ends the run with an error message; the closing step resets the script
                          // and hides the editor.
                          e->finishRun(QStringLiteral("No image loaded"));
                          return static_cast<QWidget*>(e);
                      },
                      [w] {
                          Editor(w)->resetToDefaultScript();
                          w->panels().scriptEditor->hide();
                      }});
}

} // namespace

// Returns the scenes in the order the sweep walks them. Scenes built inline come first, then the
// effect, gallery and script-editor scenes, then the viewer and splash scenes.
std::vector<Scene> SweepScenes(SceneState& state)
{
    MainWindow* w = state.window;
    QWidget* main = w;
    SceneState* s = &state;
    std::vector<Scene> scenes = {
        {QStringLiteral("window"), [main] { return main; }, [] {}},
        {QStringLiteral("menu"),
         [w, main] {
             // The "menu" command toggles the main menu, so the closing step runs it once more.
             w->commands().run(QStringLiteral("menu"));
             return main;
         },
         [w] { w->commands().run(QStringLiteral("menu")); }},
        {QStringLiteral("language popup"),
         [w] {
             w->commands().run(QStringLiteral("menu"));
             w->languages().languageMIClick();
             // Null when the language popup did not open; the checks get its top-level window.
             return w->languages().popup() ? w->languages().popup()->window() : nullptr;
         },
         [w] {
             // Closes the menu only if it is still visible, since the command toggles.
             if (w->mainMenu().isVisible())
                 w->commands().run(QStringLiteral("menu"));
         }},
        {QStringLiteral("interface size"),
         [w] {
             w->zoom().showWindow();
             // Null when the zoom window did not open.
             return w->zoom().window() ? w->zoom().window()->window() : nullptr;
         },
         [w] { w->zoom().closeClicked(); }},
        {QStringLiteral("hint"),
         [w]() -> QWidget* {
             // The split view's hint, shown as hovering shows it.
             pq::IconButton* split = w->toolBar().button(QStringLiteral("splitView"));
             const QPoint at(10, 10);
             // A tooltip event at (10, 10) within the button, with its global position, as
             // hovering sends it.
             QHelpEvent hover(QEvent::ToolTip, at, split->mapToGlobal(at));
             QApplication::sendEvent(split, &hover);
             // QTipLabel is the class of Qt's tooltip window; the first visible one found is what
             // gets checked, or null if none shows.
             for (QWidget* top : QApplication::topLevelWidgets())
                 if (top->inherits("QTipLabel") && top->isVisible())
                     return top;
             return nullptr;
         },
         [] {
             // Hides every tooltip window, shown or not.
             for (QWidget* top : QApplication::topLevelWidgets())
                 if (top->inherits("QTipLabel"))
                     top->hide();
         }},
        {QStringLiteral("donation box"),
         [w] {
             w->infoBoxes().showDonationBox();
             return w->infoBoxes().donationBox()->window();
         },
         [w] { w->infoBoxes().donationBox()->hide(); }},
        {QStringLiteral("update box"),
         [w] {
             // Shows an offer of version 9.10.11 next to the program's own version text.
             w->infoBoxes().updateBox()->showVersions(QStringLiteral("9.10.11"), QString::fromLatin1(pq::kVersionText));
             return w->infoBoxes().updateBox()->window();
         },
         [w] { w->infoBoxes().updateBox()->hide(); }},
        {QStringLiteral("progress"),
         [w]() -> QWidget* {
             // An effect's run as the title strip and the preview show it.
             w->titleBar().updateProgressBar(42);
             // The preview's percent label is set and shown by hand, since no effect runs.
             QLabel* percent = w->previewPanel().pane()->percentLabel;
             percent->setText(QStringLiteral("42%"));
             percent->show();
             return w;
         },
         [w] {
             // Takes away the 42 % progress and hides the label again.
             w->titleBar().updateProgressBar(-1);
             w->previewPanel().pane()->percentLabel->hide();
         }},
        {QStringLiteral("up to date"),
         [w] {
             // Emits the checker's signal directly, so the title bar shows its message without any
             // check being made.
             emit w->infoBoxes().updateChecker().upToDate();
             return static_cast<QWidget*>(&w->titleBar());
         },
         [w] { w->titleBar().statusLine()->clear(); }},
        {QStringLiteral("question box"),
         [s, main] {
             // A question as the script editor asks it, shown without
             // waiting for an answer.
             s->box = pq::MakeMessageBox(main,
                                         pq::Translate(QStringLiteral("There are unsaved changes.")) + u'\n'
                                             + pq::Translate(QStringLiteral("Load \"%1\" and discard them?"))
                                                   .arg(QStringLiteral("Watercolor")),
                                         true);
             // Kept in SceneState, so that the closing step can reset it.
             s->box->show();
             return static_cast<QWidget*>(s->box.get());
         },
         [s] { s->box.reset(); }},
        {QStringLiteral("message box"),
         [s, main] {
             s->box = pq::MakeMessageBox(
                 main, pq::Translate(QStringLiteral("Please wait for the current effect to finish.")), false);
             s->box->show();
             return static_cast<QWidget*>(s->box.get());
         },
         [s] { s->box.reset(); }},
        {QStringLiteral("text window"),
         [w] {
             // The text window is looked up only if the command opened it; otherwise the scene
             // gives null.
             w->commands().run(QStringLiteral("addText"));
             return w->editingTools().text().window() ? w->editingTools().text().window()->window() : nullptr;
         },
         [w] { w->editingTools().text().cancel(); }},
        {QStringLiteral("text typed"),
         [w]() -> QWidget* {
             w->commands().run(QStringLiteral("addText"));
             pq::TextWindow* text = w->editingTools().text().window();
             if (!text)
                 return nullptr;
             // Typed key by key into the field, as a user types.
             QTest::keyClicks(text->textField(), QStringLiteral("Pastelloquin 93"));
             return text;
         },
         [w] { w->editingTools().text().cancel(); }},
        {QStringLiteral("text colour"),
         [w]() -> QWidget* {
             w->commands().run(QStringLiteral("addText"));
             pq::TextWindow* text = w->editingTools().text().window();
             if (!text)
                 return nullptr;
             // Opens the font colour choice from inside the text window; the text window stays the
             // widget checked.
             text->findChild<QAbstractButton*>(QStringLiteral("fontColorButton"))->click();
             return text;
         },
         [w] { w->editingTools().text().cancel(); }},
        {QStringLiteral("text field menu"),
         [w]() -> QWidget* {
             // The text field's own edit menu, as a right click opens it.
             w->commands().run(QStringLiteral("addText"));
             pq::TextWindow* text = w->editingTools().text().window();
             if (!text)
                 return nullptr;
             QLineEdit* field = text->textField();
             const QPoint at(10, field->height() / 2);
             // A mouse context-menu event at 10 pixels in and half the field's height, with its
             // global position.
             QContextMenuEvent click(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
             QApplication::sendEvent(field, &click);
             // The menu the field opened is the active popup; null if none opened.
             return QApplication::activePopupWidget();
         },
         [w] {
             // The menu is closed before the text window is cancelled.
             if (QWidget* menu = QApplication::activePopupWidget())
                 menu->close();
             w->editingTools().text().cancel();
         }},
        {QStringLiteral("print window"),
         [w] {
             // Opens the print window; its closing step is empty, because the next scenes work in
             // the same window.
             w->printWindow().toggle();
             return w->printWindow().window();
         },
         [] {}},
        [w] {
            // The system's printer dialog, for an installed printer.
            Scene printers{QStringLiteral("printer dialog"),
                           [w]() -> QWidget* {
                               // The window lists the printers as it opens.
                               pq::PrintWindow& print = w->printWindow();
                               // The hook lists one printer; closing and opening the window again
                               // makes it read the list.
                               print.installedPrinters = [] { return QStringList{QStringLiteral("Office")}; };
                               print.toggle();
                               print.toggle();
                               // Opens the printer dialog; the scene returns no widget and is
                               // marked as running its own loop.
                               print.setupButton->click();
                               return nullptr;
                           },
                           [w] {
                               pq::PrintWindow& print = w->printWindow();
                               // The hook goes back to listing no printers, and the window is
                               // reopened so that it reads the empty list; the window stays open
                               // for the next scene.
                               print.installedPrinters = [] { return QStringList(); };
                               print.toggle();
                               print.toggle();
                           }};
            printers.runsOwnLoop = true;
            return printers;
        }(),
        {QStringLiteral("printer list"), [w] { return PopupOf(w->printWindow().printerBox); },
         [w] { HidePopup(w->printWindow().printerBox); }},
        {QStringLiteral("print scale list"), [w] { return PopupOf(w->printWindow().scaleModeBox); },
         [w] {
             // Closes the scale list, then the print window the previous scenes left open.
             HidePopup(w->printWindow().scaleModeBox);
             if (w->printWindow().isVisible())
                 w->printWindow().toggle();
         }},
        {QStringLiteral("crop"),
         [w, main] {
             // The crop tool draws over the main window, so the whole window is checked.
             w->commands().run(QStringLiteral("crop"));
             return main;
         },
         [w] { w->editingTools().crop().cancel(); }},
        {QStringLiteral("resize panel"),
         [w, main] {
             w->commands().run(QStringLiteral("resize"));
             return main;
         },
         [w] { w->panels().closeOverlay(); }},
        {QStringLiteral("combine panel"),
         [w, main] {
             // The panel opens once the panel and work earlier scenes left
             // have gone.
             testloop::ProcessUntil([w] {
                 // busy may be unset; a set one is asked whether work is still running. The wait
                 // ends once no backdrop panel is open and nothing is busy.
                 const auto& busy = w->documentPanels().busy;
                 return !w->panels().backdropPanelOpen() && !(busy && busy());
             });
             w->commands().run(QStringLiteral("combine"));
             return main;
         },
         [] {}},
        {QStringLiteral("combine blend modes"),
         [w]() -> QWidget* {
             // Null if the combine panel is not the open overlay.
             auto* combine = OpenPanel<pq::CombinePanel>(w);
             return combine ? PopupOf(combine->blendModeBox) : nullptr;
         },
         [w] {
             if (auto* combine = OpenPanel<pq::CombinePanel>(w))
                 HidePopup(combine->blendModeBox);
             // Also closes the combine panel that the previous scene left open.
             w->panels().closeOverlay();
         }},
        {QStringLiteral("frame selector"),
         [w, main] {
             // The closing step is empty: the colour-dialog scene closes this overlay.
             w->commands().run(QStringLiteral("addFrame"));
             return main;
         },
         [] {}},
        [w] {
            // The margin colour's dialog, over the frame selector.
            Scene colours{QStringLiteral("colour dialog"),
                          [w]() -> QWidget* {
                              // Clicked only if the frame selector is the open overlay; the dialog
                              // runs its own loop, so no widget is returned.
                              if (auto* frames = OpenPanel<pq::FrameSelector>(w))
                                  frames->marginColorButton->click();
                              return nullptr;
                          },
                          [w] { w->panels().closeOverlay(); }};
            colours.runsOwnLoop = true;
            return colours;
        }(),
        {QStringLiteral("texture selector"),
         [w, main] {
             w->commands().run(QStringLiteral("addTexture"));
             return main;
         },
         [w] { w->panels().closeOverlay(); }},
        {QStringLiteral("lut selector"),
         [w, main] {
             // Opened through the panels directly rather than through a command.
             w->panels().chooseLUT();
             return main;
         },
         [w] { w->panels().closeOverlay(); }},
        {QStringLiteral("manual brush"),
         [w, main] {
             w->commands().run(QStringLiteral("manualBrush"));
             return main;
         },
         [w] { w->manualBrush().close(); }},
        [w, main] {
            Scene batch{QStringLiteral("batch"),
                        [w, main] {
                            // The closing step is empty: the next scene closes the start panel.
                            w->batch().open();
                            return main;
                        },
                        [] {}};
            // The panel asks for the effect and its parameters: the side
            // panels that hold them stay in view.
            batch.floating = [w] {
                // Every control the user sees in the left panel, plus the right panel's controls
                // if a child named rightPanel exists; the start panel may cover none of them.
                QList<const QWidget*> sides = ShownControls(&w->leftPanel());
                if (const auto* right = w->findChild<QWidget*>(QStringLiteral("rightPanel")))
                    sides << ShownControls(right);
                return QList<Floating>{{w->batch().startPanel(), sides}};
            };
            return batch;
        }(),
        {QStringLiteral("batch script list"),
         [w] { return w->batch().startPanel() ? PopupOf(w->batch().startPanel()->scriptCombo) : nullptr; },
         [w] {
             if (w->batch().startPanel())
                 HidePopup(w->batch().startPanel()->scriptCombo);
             // Also closes the start panel that the previous scene left open.
             w->batch().closeStartPanel();
         }},
        {QStringLiteral("batch progress"),
         [w]() -> QWidget* {
             // The overlay as a batch shows it, halfway through, with a file
             // left out; no batch runs behind it.
             w->batch().open();
             // The panel is opened and its start panel closed, which leaves the overlay without
             // the start panel over it.
             w->batch().closeStartPanel();
             pq::BatchOverlay* overlay = w->batch().overlay();
             if (!overlay)
                 return nullptr;
             // The label gets the translated template filled with the values 7 and 12.
             overlay->progressLabel->setText(pq::BatchController::Fill(
                 pq::Translate(QStringLiteral("Processing image %d of %d...")), {QStringLiteral("7"), QStringLiteral("12")}));
             overlay->showNotice(pq::Translate(QStringLiteral("Failed to load image: "))
                                 + QStringLiteral("/home/user/Pictures/Holidays 2024/Lighthouse at dusk.jpg"));
             // Fitted to its parent, shown and raised by hand; its inner panel is what gets
             // checked.
             overlay->fitToParent();
             overlay->show();
             overlay->raise();
             return overlay->panel;
         },
         [w] {
             if (w->batch().overlay())
                 w->batch().overlay()->hide();
         }},
        [w] {
            // The file dialog, as the batch opens it.
            Scene files{QStringLiteral("file dialog"),
                        [w]() -> QWidget* {
                            // Lives until the lambda returns, so the dialog opens in the photo
                            // folder and the previous folder comes back afterwards.
                            const InPhotoFolder folder;
                            pq::UserDialogs::ForWindow(w).openFiles(
                                pq::Translate(QStringLiteral("Select images for batch processing")),
                                pq::BatchDialogFilter());
                            return nullptr;
                        },
                        [] {}};
            files.runsOwnLoop = true;
            return files;
        }(),
        [w] {
            // The save dialog, as Save opens it.
            Scene save{QStringLiteral("save dialog"),
                       [w]() -> QWidget* {
                           // Suggests lighthouse.jpg inside the photo folder.
                           pq::UserDialogs::ForWindow(w).saveImageFile(
                               pq::Translate(QStringLiteral("Save")),
                               QDir(PhotoFolder()).filePath(QStringLiteral("lighthouse.jpg")), 1);
                           return nullptr;
                       },
                       [] {}};
            save.runsOwnLoop = true;
            return save;
        }(),
        {QStringLiteral("preview zoom box"),
         [w] {
             QWidget* box = w->previewPanel().pane()->zoomBox;
             // An enter event at (5, 5) puts the zoom box in its hovered look; the closing step
             // sends the matching leave.
             QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)));
             QApplication::sendEvent(box, &enter);
             return static_cast<QWidget*>(w->previewPanel().pane());
         },
         [w] {
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(w->previewPanel().pane()->zoomBox, &leave);
         }},
        {QStringLiteral("empty window"),
         [s, w]() -> QWidget* {
             // No image: the workspace shows its drop zone. The image comes
             // back when it closes.
             s->keptResult = w->document().resultImage;
             w->document().resultImage = {};
             w->canvasArea().updateDropZone();
             w->canvasArea().update();
             // Null if the drop zone does not show, so the scene has nothing to check.
             return w->canvasArea().dropZone()->isVisible() ? static_cast<QWidget*>(&w->canvasArea()) : nullptr;
         },
         [s, w] {
             // The kept copy is cleared once it is back in the document.
             w->document().resultImage = s->keptResult;
             s->keptResult = {};
             w->canvasArea().updateDropZone();
             w->canvasArea().update();
         }},
    };
    // These come after the inline scenes, in this order.
    AddEffectScenes(scenes, s);
    AddGalleryScenes(scenes, w);
    AddScriptEditorScenes(scenes, w);
    scenes.push_back({QStringLiteral("full-screen viewer"),
                      [w] {
                          w->showFullScreenViewer();
                          // The viewer is null if it did not open; the closing step closes it only
                          // if it exists.
                          return static_cast<QWidget*>(w->fullScreenViewer.data());
                      },
                      [w] {
                          if (w->fullScreenViewer)
                              w->fullScreenViewer->close();
                      },
                      Varies::Never});
    Scene splash{QStringLiteral("splash"),
                 [s]() -> QWidget* {
                     // Made and shown as the program's start shows it.
                     if (!s->splash)
                         s->splash = std::make_unique<pq::SplashScreen>();
                     // The same splash is reused by the "about" scene.
                     s->splash->show();
                     return s->splash.get();
                 },
                 [s] { s->splash->hide(); }, Varies::Never};
    // The picture checked is the frame drawn at 3600 ms, not a grab taken at whatever moment the
    // check runs.
    splash.picture = [s] { return s->splash->frameAt(kSplashStandingMs); };
    // The version text is painted rather than held by a label, so it is given along with the area
    // it is drawn in.
    splash.paintedText = [] { return QList<PaintedText>{{pq::SplashScreen::versionText(), pq::SplashScreen::versionArea()}}; };
    scenes.push_back(splash);
    Scene about{QStringLiteral("about"),
                [s, w]() -> QWidget* {
                    // The logo's click, once the splash has handed over.
                    if (!s->splash)
                        s->splash = std::make_unique<pq::SplashScreen>();
                    // Stopping timer1 and clearing initialSplash comes before showAbout, so the
                    // splash opens as the about box, not as the program's start.
                    s->splash->timer1.stop();
                    s->splash->initialSplash = false;
                    w->showAbout();
                    return s->splash.get();
                },
                [s] { s->splash->hide(); }, Varies::Never};
    // The about box paints the same version text in the same area.
    about.paintedText = splash.paintedText;
    scenes.push_back(about);
    return scenes;
}

} // namespace fitcheck
