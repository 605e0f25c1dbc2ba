/*
 * Drives the interface language. It offers a popup of fourteen language names opened from the main
 * menu, and a switch that retranslates the main window, the splash window and the script editor.
 * Picking an entry switches the language, saves its code in the settings and closes the popup and
 * the menu. A switch tears down the scrolling captions and reverts translated widgets to English.
 * It then installs the new table, translates again and refreshes the texts that code sets rather
 * than records. At start-up a saved code wins over the system locale.
 */
#include "app/interface_languages.h"

#include "app/caption_marquees.h"
#include "app/interface_zoom.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/menu_keys.h"
#include "app/panel_host.h"
#include "app/script_editor/script_editor.h"
#include "app/splash.h"
#include "app/tool_bar.h"
#include "catalogue/parameter_table.h"
#include "ui/debug_log.h"
#include "ui/interface_scale.h"
#include "ui/language_export.h"
#include "ui/language_lists.h"
#include "ui/settings.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/theme_walk.h"
#include "ui/translate.h"
#include "workspace/canvas_area.h"
#include "workspace/effect_lists.h"
#include "workspace/effect_panel.h"
#include "workspace/gallery_part.h"
#include "workspace/gallery_strip.h"
#include "workspace/print_window.h"
#include "workspace/text_tool.h"
#include "workspace/text_window.h"
#include "app/editing_tools.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QSlider>

#include <algorithm>
#include <stdexcept>

namespace pq {
namespace {

// The popup's names are the languages' own, in every language.
constexpr const char* kPopupNames[14] = {
    "中文",     "Deutsch", "English", "Español",   "Français", "Italiano", "日本語",
    "한국어",   "Nederlands", "Polski", "Português", "Русский",  "Türkçe",   "Українська",
};

// The designed size. Fourteen rows 25 apart from y 5 put the last row at 330; plus its height of
// 22 it ends at 352, inside 365.
constexpr int kPopupWidth = 160;
constexpr int kPopupHeight = 365;

// The effect lists' English names by family, as the lists show them.
const QStringList& FamilyNames(int family)
{
    // Indexed by family minus one, so family must be 1 to 5; each family's names are in the row
    // order relabelCodeTexts writes them into its list.
    static const QStringList kNames[5] = {
        {"Pencil Sketch 1", "Pencil Sketch 2", "Pencil Sketch 3", "Crosshatch"},
        {"Black & White", "Stippling", "Felt-tip pen", "Comic print"},
        {"Watercolor", "Watercolor 2", "Oil Pastel", "Watercolor splashes", "Impasto brushstrokes", "Brushstrokes 2",
         "Smooth painting", "Stochastic Painting"},
        {"Orton filter", "Adjustments", "Vintage / Sepia", "Retro film", "LUTs"},
        {"Mosaic", "Cartoon", "Circles", "Triangles"},
    };
    return kNames[family - 1];
}

// Clicks on a popup label: the left button's release picks it.
class OptionClicks : public QObject {
public:
    OptionClicks(InterfaceLanguages& languages, QObject* parent) : QObject(parent), languages_(languages) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the left button's release is taken, and it is consumed there. If watched is not a
        // label, a null label reaches langOptionClick, which then only closes the popup and the
        // menu.
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            auto* label = qobject_cast<QLabel*>(watched);
            GuardedCall("LangOptionClick", [&] { languages_.langOptionClick(label); });
            return true;
        }
        return false;
    }

private:
    InterfaceLanguages& languages_;
};

} // namespace

// Hands the main menu its hooks into this object; languagePopup reports whatever popup_ holds when
// it is called, so it follows the popup's build on first use.
InterfaceLanguages::InterfaceLanguages(MainWindow& window) : QObject(&window), window_(window)
{
    MainMenu& menu = window_.mainMenu();
    menu.languagePopup = [this]() -> QWidget* { return popup_; };
    menu.languageMIClick = [this] { languageMIClick(); };
    menu.langOptionClick = [this](QLabel* option) { langOptionClick(option); };
}

void InterfaceLanguages::buildPopup()
{
    QWidget* host = window_.mainMenu().parentWidget();
    // Parented to the menu's parent, the same widget that languageMIClick maps the entry into and
    // measures the room of.
    auto* popup = new QFrame(host);
    popup->setObjectName(QStringLiteral("languagePopup"));
    popup->setGeometry(0, 0, kPopupWidth, kPopupHeight);
    popup->hide();
    // Built in the designed colours and walked to the mode below; the
    // entries' colours, at rest and under the mouse, are the window sheet's.
    SetDesignStyleSheet(popup, QStringLiteral("#languagePopup { background: #314158; border: 2px solid #545F72;"
                                              " border-radius: 10px; }"));
    auto* shadow = new QGraphicsDropShadowEffect(popup);
    shadow->setBlurRadius(16);
    shadow->setOffset(2.8, 2.8);
    shadow->setColor(QColor(0, 0, 0, 128));
    popup->setGraphicsEffect(shadow);
    auto* clicks = new OptionClicks(*this, popup);
    // Tag i and the object name both come from the index, so kPopupNames must list the languages
    // in the order of LanguageLists::languageCodes.
    for (int i = 0; i < 14; ++i) {
        auto* label = new QLabel(QString::fromUtf8(kPopupNames[i]), popup);
        label->setObjectName(QStringLiteral("language_") + LanguageLists::languageCodes().at(i));
        label->setProperty("tag", i);
        label->setFont(InterfaceFont(16));
        label->setGeometry(15, i * 25 + 5, 130, 22);
        label->setCursor(Qt::PointingHandCursor);
        label->setAttribute(Qt::WA_Hover);
        label->installEventFilter(clicks);
    }
    ScaleWidgetTree(popup, InterfaceScale());
    if (gThemeMode == ThemeMode::Light)
        WalkThemeColors(popup, true);
    popup_ = popup;
}

// The popup is built on first use; each call places it beside the menu's language entry and
// toggles its visibility.
void InterfaceLanguages::languageMIClick()
{
    if (!popup_)
        buildPopup();
    MainMenu& menu = window_.mainMenu();
    const QLabel* entry = menu.entry(QStringLiteral("language"));
    if (!entry)
        return;
    // Its size at the scale in force: the tree's scaling leaves the root's
    // own size alone.
    popup_->resize(Units(kPopupWidth), Units(kPopupHeight));
    const QPoint at = entry->mapTo(menu.parentWidget(), QPoint(0, 0));
    const QSize room = popup_->parentWidget()->size();
    // Placed 5 units right of the entry, but pulled left to stay 5 units from the right edge and
    // never below 0. With an 800-wide room, a 160-wide popup and an entry ending at 700, x is
    // min(705, 635) = 635. y is raised the same way when the popup would pass the bottom, keeping
    // at least 5 units from the top.
    const int x = std::min(at.x() + entry->width() + Units(5), room.width() - popup_->width() - Units(5));
    int y = at.y();
    if (y + popup_->height() > room.height() - Units(5))
        y = std::max(Units(5), room.height() - popup_->height() - Units(5));
    popup_->move(std::max(0, x), y);
    popup_->setVisible(!popup_->isVisible());
    popup_->raise();
}

void InterfaceLanguages::langOptionClick(QLabel* option)
{
    // A missing label or an out-of-range tag switches nothing. The setting is saved only after
    // switchLanguage returns, so a switch that throws stores no code.
    const int index = option ? option->property("tag").toInt() : -1;
    if (option && index >= 0 && index < LanguageLists::languageCodes().size()) {
        const QString code = LanguageLists::languageCodes().at(index);
        switchLanguage(code);
        SetSetting(QStringLiteral("language"), code);
    }
    if (popup_)
        popup_->hide();
    // Whichever way the pick went, the menu's scrolling caption is torn down and the menu hidden;
    // closeMenu runs only while the menu is showing.
    window_.marquees().menu.tearDown();
    MainMenu& menu = window_.mainMenu();
    if (menu.isVisible())
        window_.menuKeys().closeMenu();
    menu.hide();
}

// Brackets the steps with log lines; a failure is logged with the code and rethrown to the caller.
void InterfaceLanguages::switchLanguage(const QString& code)
{
    DebugLog(QStringLiteral(">>> SwitchLanguage(%1) begin. Current=%2").arg(code, GetCurrentLanguage()));
    try {
        switchSteps(code);
    } catch (const std::exception& e) {
        DebugLogError(QStringLiteral("SwitchLanguage(%1)").arg(code), e);
        throw;
    }
    DebugLog(QStringLiteral("<<< SwitchLanguage done"));
}

void InterfaceLanguages::switchSteps(const QString& code)
{
    CaptionMarquees& marquees = window_.marquees();
    // Scrolling captions go back to their places before texts are restored.
    DebugLog(QStringLiteral("  A-D: tear down the marquees"));
    marquees.tearDownAll();

    QWidget* about = gSplash;
    QWidget* editor = window_.panels().scriptEditor;
    // Reverting happens only from a translated state, so each window's captions are back in
    // English before the new table is built.
    if (GetCurrentLanguage() != QLatin1String("en")) {
        DebugLog(QStringLiteral("  E: RevertComponent(Self)"));
        RevertComponent(&window_);
        if (about) {
            DebugLog(QStringLiteral("  F: RevertComponent(Form2)"));
            RevertComponent(about);
        }
        if (editor) {
            DebugLog(QStringLiteral("  G: RevertComponent(FormScriptEditor)"));
            RevertComponent(editor);
        }
    }

    DebugLog(QStringLiteral("  H: ClearTranslations + SetCurrentLanguage"));
    // The table is emptied before the language changes, so English, or a code without a list,
    // translates nothing.
    ClearTranslations();
    SetCurrentLanguage(code);

    // For English nothing is translated here; the code-set texts below are still refreshed.
    if (code != QLatin1String("en")) {
        DebugLog(QStringLiteral("  I: select TargetMemo for ") + code);
        const LanguageLists& lists = InterfaceLanguageLists();
        const QStringList* target = lists.listOf(code);
        if (target) {
            DebugLog(QStringLiteral("  J: BuildTranslations"));
            BuildTranslations(lists.english, *target);
            AddBuiltInTranslations(code);
        }
        // Without a list the captions stay English, but the hints that
        // have no translation go all the same.
        DebugLog(QStringLiteral("  K: TranslateComponent(Self)"));
        TranslateComponent(&window_);
        if (about) {
            DebugLog(QStringLiteral("  L: TranslateComponent(Form2)"));
            TranslateComponent(about);
        }
        if (editor) {
            DebugLog(QStringLiteral("  M: TranslateComponent(FormScriptEditor)"));
            TranslateComponent(editor);
        }
        // Label and expander marquees are set up only when a list was found.
        if (target) {
            DebugLog(QStringLiteral("  N: SetupUILabelMarquee"));
            marquees.setUpLabels();
            DebugLog(QStringLiteral("  O: SetupExpanderMarquee"));
            marquees.setUpExpanders();
        }
    }

    // The editor's texts that code sets, in the new language.
    if (auto* scriptEditor = qobject_cast<ScriptEditor*>(editor))
        scriptEditor->relabel();
    // The file, colour and print dialogs: English when the window is.
    const bool listed = code != QLatin1String("en") && InterfaceLanguageLists().listOf(code);
    toolkit_.apply(listed ? code : QStringLiteral("en"));

    window_.gallery().refreshHints();
    // The zoom read-out and the split hint tell the view's state, not a
    // recorded caption.
    window_.toolBar().showViewState();
    // The interface-size entry's caption in the new language.
    window_.zoom().setZoom(window_.zoom().zoom());
    marquees.fitButtonCaptions();
    if (about)
        AutoFitTexts(about);
    if (editor)
        AutoFitTexts(editor);

    relabelCodeTexts();

    if (window_.mainMenu().isVisible()) {
        DebugLog(QStringLiteral("  T: SetupMenuMarquee (menu visible)"));
        marquees.setUpMenu();
    }

    DebugLog(QStringLiteral("  U: re-apply selection highlight"));
    const int number = window_.document().selectedEffect;
    // Numbers outside 100 to 599 are not re-selected in the lists.
    if (number >= 100 && number <= 599)
        window_.effectLists().select(number);
}

void InterfaceLanguages::relabelCodeTexts()
{
    DebugLog(QStringLiteral("  P: ListBox text updates"));
    EffectLists& lists = window_.effectLists();
    // Rows are bounded by both the name list and the widget's count, so a list widget with fewer
    // rows leaves the extra names unused.
    for (int family = 1; family <= 5; ++family) {
        QListWidget* list = lists.list(family);
        const QStringList& names = FamilyNames(family);
        for (int row = 0; row < names.size() && row < list->count(); ++row) {
            // "Cartoon" is the same word in every language.
            const bool literal = names[row] == QLatin1String("Cartoon");
            list->item(row)->setText(literal ? names[row] : Translate(names[row]));
        }
    }

    DebugLog(QStringLiteral("  Q: gallery toggle"));
    if (GalleryToggle* toggle = window_.canvasArea().galleryToggle())
        toggle->setExpanded(toggle->toggleLabel->property("tag").toInt() == 1);

    DebugLog(QStringLiteral("  R: cbScaleMode + Param labels"));
    QComboBox* scaleModes = window_.printWindow().scaleModeBox;
    // Renames the first three entries only if the box holds more than two.
    if (scaleModes && scaleModes->count() > 2) {
        scaleModes->setItemText(0, Translate(QStringLiteral("Best Fit")));
        scaleModes->setItemText(1, Translate(QStringLiteral("Stretch to Fill")));
        scaleModes->setItemText(2, Translate(QStringLiteral("Original Size")));
    }
    // The PDF printer is the printer list's last entry.
    if (QComboBox* printers = window_.printWindow().printerBox; printers && printers->count() > 0)
        printers->setItemText(printers->count() - 1, Translate(QString::fromLatin1(PrintWindow::kPdfPrinterName)));
    EffectPanel& panel = window_.effectPanel();
    const Document& document = window_.document();
    const int number = document.selectedEffect;
    // Only with a selected effect (number above 0) that has a parameter entry. Slider k+1 gets its
    // translated name as its caption; an empty name leaves the caption blank and the slider
    // disabled.
    if (const EffectParameters* entry = number > 0 ? ParamsEntry(document.params, number) : nullptr) {
        for (int k = 0; k < 5; ++k) {
            const QString name = entry->name(k + 1);
            panel.sliderCaptions()[size_t(k)]->setText(name.isEmpty() ? QString() : Translate(name));
            panel.sliders()[size_t(k)]->setEnabled(!name.isEmpty());
        }
        DebugLog(QStringLiteral("  R2: SetupUILabelMarquee (param labels)"));
        window_.marquees().setUpLabels();
    }

    DebugLog(QStringLiteral("  S: TextToolEdit prompt"));
    if (TextWindow* text = window_.editingTools().text().window())
        text->textField()->setPlaceholderText(Translate(QStringLiteral("Enter your text here")));
}

void InterfaceLanguages::detectAndSetSystemLanguage(const QString& localeName)
{
    // The code is switched to but not saved, so while no setting is stored the system locale is
    // read again at each start.
    switchLanguage(LanguageOfLocale(localeName));
}

void InterfaceLanguages::detectAndSetSystemLanguage()
{
    detectAndSetSystemLanguage(QLocale::system().name());
}

void InterfaceLanguages::applyStartupLanguage()
{
    // A saved code wins; an empty or missing setting falls back to the system locale.
    const QString saved = GetSetting(QStringLiteral("language"), QString());
    if (!saved.isEmpty())
        switchLanguage(saved);
    else
        detectAndSetSystemLanguage();
}

void InterfaceLanguages::exportLanguages(const QString& programFolder)
{
    const LanguageExport result = ExportLanguageLists(InterfaceLanguageLists(), programFolder);
    // An empty folder returns without a message. An error is logged and, when a message hook is
    // set, shown instead of the success text.
    if (result.folder.isEmpty())
        return;
    const auto show = window_.dialogs().showMessage;
    if (!result.error.isEmpty()) {
        DebugLogError(QStringLiteral("ExportLanguages"), result.error);
        if (show)
            show(result.error);
        return;
    }
    if (show)
        show(QStringLiteral("All 14 language files exported to:\r\n") + QDir::toNativeSeparators(result.folder));
}

void InterfaceLanguages::exportLanguages()
{
    // Exports into the folder of the running executable.
    exportLanguages(QCoreApplication::applicationDirPath());
}

} // namespace pq
