// A language change reaches everything that exists when it comes: the
// window started in one language, every window, panel and popup of the
// caption sweep (caption_fit_scenes.cpp) opened and closed once, the
// script editor left open with its reference, then the language switched;
// no text of the old language may show, neither on what stands open nor
// on what is opened again.
#include "app/interface_languages.h"
#include "app/main_window.h"
#include "app/panel_host.h"
#include "app/script_editor/script_editor.h"
#include "app/splash.h"
#include "engine/repository/image_repository.h"
#include "engine/runtime/effect_runtime.h"
#include "platform/ui_bridge.h"
#include "ui/dictionary.h"
#include "ui/language_lists.h"
#include "ui/off_list_texts.h"
#include "ui/settings.h"
#include "ui/widgets/expander.h"
#include "workspace/document_actions.h"
#include "workspace/preview_panel.h"

#include "caption_fit_scenes.h"
#include "event_loop.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

namespace {

using testloop::ProcessUntil;

// Every text the interface has in a language: its list's lines and the
// texts outside the lists, trimmed.
QSet<QString> TextsOf(const QString& code)
{
    QSet<QString> texts;
    const pq::LanguageLists& lists = pq::InterfaceLanguageLists();
    const QStringList* list = code == QLatin1String("en") ? &lists.english : lists.listOf(code);
    for (const QString& line : list ? *list : QStringList())
        texts.insert(line.trimmed());
    const auto* column = std::find_if(pq::kOffListLanguages.begin(), pq::kOffListLanguages.end(),
                                      [&](const char* listed) { return code == QLatin1String(listed); });
    for (const pq::OffListText& text : pq::OffListTexts())
        texts.insert(QString::fromUtf8(column == pq::kOffListLanguages.end()
                                           ? text.english
                                           : text.texts[std::size_t(column - pq::kOffListLanguages.begin())])
                         .trimmed());
    texts.remove(QString());
    return texts;
}

// The texts a widget shows or offers: captions, hints, items, prompts and
// a window's title.
QStringList ShownTexts(const QWidget* w)
{
    QStringList texts{w->toolTip()};
    if (w->isWindow())
        texts << w->windowTitle();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        texts << label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        texts << button->text();
    if (const auto* expander = qobject_cast<const pq::Expander*>(w))
        texts << expander->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        texts << edit->placeholderText();
    if (const auto* list = qobject_cast<const QListWidget*>(w))
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    return texts;
}

struct SwitchCase {
    const char* start;   // the language the program starts in
    const char* between; // a language switched to first, or null
    const char* target;
};

void PrintTo(const SwitchCase& c, std::ostream* os)
{
    *os << c.start << (c.between ? std::string(" to ") + c.between : std::string()) << " to " << c.target;
}

class LanguageSwitch : public ::testing::TestWithParam<SwitchCase> {
protected:
    void SetUp() override
    {
        pq::SetSetting(QStringLiteral("language"), QString::fromLatin1(GetParam().start));
        platform::SetUiBridge(platform::MakeQtUiBridge());
        window = std::make_unique<pq::MainWindow>();
        window->commandLine = {QStringLiteral("pastelloquin")};
        window->dialogs().askYesNo = [](const QString&) { return false; };
        window->dialogs().showMessage = [](const QString&) {};
        window->dialogs().openFiles = [](const QString&, const QString&) {
            return QStringList{QStringLiteral("photo.jpg")};
        };
        window->show();
        ASSERT_TRUE(ProcessUntil([&] { return window->initialized; }));
        ASSERT_EQ(pq::GetCurrentLanguage(), QString::fromLatin1(GetParam().start));
        if (!pq::Repository().loaded())
            pq::Repository().create();
        window->documentActions().openDefaultImage();
        ASSERT_TRUE(ProcessUntil([&] {
            return !window->document().resultImage.isNull() && pq::EffectWorkerCount() == 0;
        }));
        window->previewPanel().brushApplying = [] { return true; };
        state.window = window.get();
        scenes = fitcheck::SweepScenes(state);
    }

    void TearDown() override
    {
        pq::AbortProcessing();
        EXPECT_TRUE(ProcessUntil([] { return pq::EffectWorkerCount() == 0; }));
        scenes.clear();
        state = {};
        window.reset();
        platform::SetUiBridge(nullptr);
        pq::ClearTranslations();
        pq::SetCurrentLanguage(QStringLiteral("en"));
        pq::SetSetting(QStringLiteral("language"), QString());
    }

    static void settle() { testloop::Settle(); }

    // Opens and closes every scene that shows the program's own texts (the
    // toolkit's dialogs and menus, which run their own loops, are not);
    // `look` sees what each one opened.
    void tour(const std::function<void(const QString& scene, QWidget* top)>& look)
    {
        for (const fitcheck::Scene& scene : scenes) {
            if (scene.runsOwnLoop)
                continue;
            QWidget* top = scene.open();
            settle();
            if (top && look)
                look(scene.name, top);
            scene.close();
            settle();
        }
    }

    // The shown texts below `root` that are the old language's only, each
    // reported once, where it was first seen.
    void lookForOldTexts(const QString& where, const QWidget* root)
    {
        QList<const QWidget*> widgets{root};
        for (const QWidget* child : root->findChildren<QWidget*>())
            widgets << child;
        for (const QWidget* w : widgets) {
            if (!w->isVisible())
                continue;
            for (const QString& shown : ShownTexts(w)) {
                const QString text = shown.trimmed();
                if (text.isEmpty() || !isOld(text))
                    continue;
                const QString what = QStringLiteral("%1 %2 \"%3\"")
                                         .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
                if (!reported.contains(what)) {
                    reported.insert(what);
                    found << where + QStringLiteral(": ") + what;
                }
            }
        }
    }

    // A text of the old language, or one that begins with such a text and
    // goes on after it ("Sprache: 100%", a message and its file).
    bool isOld(const QString& text) const
    {
        for (const QString& old : oldOnly)
            if (text == old || (text.startsWith(old) && !text.at(old.size()).isLetterOrNumber()))
                return true;
        return false;
    }

    std::unique_ptr<pq::MainWindow> window;
    fitcheck::SceneState state;
    std::vector<fitcheck::Scene> scenes;
    QSet<QString> oldOnly;
    QSet<QString> reported;
    QStringList found;
};

TEST_P(LanguageSwitch, EveryWindowAndPanelSpeaksTheNewLanguage)
{
    const SwitchCase& c = GetParam();
    // Everything that can exist is made, in the language of the start.
    tour(nullptr);
    QString old = QString::fromLatin1(c.start);
    if (c.between) {
        window->languages().switchLanguage(QString::fromLatin1(c.between));
        old = QString::fromLatin1(c.between);
        tour(nullptr);
    }
    window->commands().run(QStringLiteral("scriptEditor"));
    auto* editor = qobject_cast<pq::ScriptEditor*>(window->panels().scriptEditor.data());
    ASSERT_TRUE(editor && editor->isVisible());
    editor->toggleReference();
    const QString target = QString::fromLatin1(c.target);
    oldOnly = TextsOf(old) - TextsOf(target) - TextsOf(QStringLiteral("en"));
    ASSERT_GT(oldOnly.size(), 200);
    window->languages().switchLanguage(target);
    settle();

    for (QWidget* top : QApplication::topLevelWidgets())
        lookForOldTexts(QStringLiteral("standing"), top);
    tour([&](const QString& scene, QWidget* top) { lookForOldTexts(QStringLiteral("opened ") + scene, top); });
    EXPECT_TRUE(found.isEmpty()) << found.size() << " texts of the old language:\n"
                                 << found.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageSwitch,
                         ::testing::Values(SwitchCase{"de", nullptr, "en"}, SwitchCase{"de", nullptr, "pl"},
                                           SwitchCase{"es", nullptr, "en"}, SwitchCase{"ja", nullptr, "en"},
                                           SwitchCase{"en", "de", "pl"}),
                         [](const auto& info) {
                             const SwitchCase& c = info.param;
                             return std::string(c.start) + (c.between ? std::string("_") + c.between : "") + "_"
                                    + c.target;
                         });

} // namespace
