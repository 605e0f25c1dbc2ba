// Every caption whole and readable: the main window, its menu and popups,
// its boxes, panels and windows, in every interface language, at five
// interface sizes and in both themes. One window per language, switched
// through the sizes and themes as a user switches them.
#include "app/batch_mode.h"
#include "app/caption_marquees.h"
#include "app/donation_box.h"
#include "app/editing_tools.h"
#include "app/info_boxes.h"
#include "app/interface_languages.h"
#include "app/interface_zoom.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/manual_brush.h"
#include "app/panel_host.h"
#include "app/startup.h"
#include "app/update_box.h"
#include "app/zoom_window.h"
#include "engine/repository/image_repository.h"
#include "engine/runtime/effect_runtime.h"
#include "panels/overlay_host.h"
#include "platform/ui_bridge.h"
#include "ui/dictionary.h"
#include "ui/interface_scale.h"
#include "ui/language_lists.h"
#include "ui/message_box.h"
#include "ui/settings.h"
#include "ui/theme.h"
#include "ui/translate.h"
#include "workspace/crop_tool.h"
#include "workspace/document_actions.h"
#include "workspace/print_window.h"
#include "workspace/text_tool.h"
#include "workspace/text_window.h"

#include "caption_fit_checks.h"
#include "event_loop.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using testloop::ProcessUntil;

// Design room of the window: what it is laid out for.
constexpr int kDesignWidth = 1419;
constexpr int kDesignHeight = 1150;

struct Scene {
    const char* name;
    std::function<QWidget*()> open; // returns the window to look at
    std::function<void()> close;
};

class CaptionFit : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        platform::SetUiBridge(platform::MakeQtUiBridge());
        window = std::make_unique<pq::MainWindow>();
        window->commandLine = {QStringLiteral("pastelloquin")};
        window->dialogs().askYesNo = [](const QString&) { return false; };
        window->dialogs().showMessage = [](const QString&) {};
        // The batch asks for files; it is given one and opens its panel.
        window->dialogs().openFiles = [](const QString&, const QString&) {
            return QStringList{QStringLiteral("photo.jpg")};
        };
        window->show();
        ASSERT_TRUE(ProcessUntil([&] { return window->initialized; }));
        // The window starts maximised to the (small) test screen; it is
        // given the size of a 1920 x 1080 screen's work area instead.
        if (window->maximizedToWorkArea())
            window->toggleMaximized();
        if (!pq::Repository().loaded())
            pq::Repository().create();
        window->documentActions().openDefaultImage();
        ASSERT_TRUE(ProcessUntil([&] { return !window->document().resultImage.isNull(); }));
        // The first preview's progress read-out is looked at by its own
        // tests; the tour starts once it has gone.
        ASSERT_TRUE(ProcessUntil([&] {
            return pq::EffectWorkerCount() == 0
                   && !window->findChild<QWidget*>(QStringLiteral("percentLabel"))->isVisible();
        }));
        settle();
    }

    void TearDown() override
    {
        pq::AbortProcessing();
        EXPECT_TRUE(ProcessUntil([] { return pq::EffectWorkerCount() == 0; }));
        window.reset();
        platform::SetUiBridge(nullptr);
        pq::ClearTranslations();
        pq::SetCurrentLanguage(QStringLiteral("en"));
        pq::SetSetting(QStringLiteral("language"), QString());
        pq::SetSetting(QStringLiteral("uizoom"), QStringLiteral("100"));
        pq::SetSetting(QStringLiteral("theme"), QString());
    }

    // Serves the queued calls, then ends every running animation (fades,
    // slides) at its last frame, as a user sees the window once it stands.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QAbstractAnimation* animation : top->findChildren<QAbstractAnimation*>())
                if (animation->state() == QAbstractAnimation::Running && animation->totalDuration() > 0)
                    animation->setCurrentTime(animation->totalDuration());
        QApplication::processEvents();
    }

    // Interface sizes the zoom offers are set as the user sets them; 200 %
    // (100 % on a monitor of twice the density) is laid out at scale 2.
    void setSize(int percent)
    {
        const double scale = percent / 100.0;
        window->setMinimumSize(0, 0);
        window->setGeometry(0, 0, std::max(1920, int(kDesignWidth * scale) + 16),
                            std::max(1040, int(kDesignHeight * scale) + 16));
        if (percent <= 150) {
            window->zoom().apply(float(scale), false);
        } else {
            window->zoom().beforeRescale();
            pq::SetInterfaceScale(scale);
            pq::ScaleWidgetTree(window.get(), scale);
            window->zoom().afterRescale();
        }
        window->setMinimumSize(0, 0);
        window->setGeometry(0, 0, std::max(1920, int(kDesignWidth * scale) + 16),
                            std::max(1040, int(kDesignHeight * scale) + 16));
        settle();
        if (qEnvironmentVariableIsSet("PQ_FIT_TRACE"))
            std::fprintf(stderr, "%d%%: window %dx%d\n", percent, window->width(), window->height());
    }

    void look(const QString& scene, QWidget* top)
    {
        if (!top || !top->isVisible())
            return;
        settle();
        const QImage shot = top->grab().toImage();
        // PQ_FIT_SHOTS=folder keeps the pictures looked at, to look at them
        // too.
        if (const QString folder = qEnvironmentVariable("PQ_FIT_SHOTS"); !folder.isEmpty())
            shot.save(QStringLiteral("%1/%2 %3.png").arg(folder, config.chopped(1), scene));
        for (const QString& finding : fitcheck::CheckTree(top, shot)) {
            if (seen.contains(finding))
                continue;
            seen.insert(finding);
            findings << config + QStringLiteral(" ") + scene + QStringLiteral(": ") + finding;
        }
    }

    std::vector<Scene> scenes()
    {
        pq::MainWindow* w = window.get();
        QWidget* main = w;
        return {
            {"window", [main] { return main; }, [] {}},
            {"menu",
             [w, main] {
                 w->commands().run(QStringLiteral("menu"));
                 return main;
             },
             [w] { w->commands().run(QStringLiteral("menu")); }},
            {"language popup",
             [w] {
                 w->commands().run(QStringLiteral("menu"));
                 w->languages().languageMIClick();
                 return w->languages().popup() ? w->languages().popup()->window() : nullptr;
             },
             [w] {
                 if (w->mainMenu().isVisible())
                     w->commands().run(QStringLiteral("menu"));
             }},
            {"interface size",
             [w] {
                 w->zoom().showWindow();
                 return w->zoom().window() ? w->zoom().window()->window() : nullptr;
             },
             [w] { w->zoom().closeClicked(); }},
            {"donation box",
             [w] {
                 w->infoBoxes().showDonationBox();
                 return w->infoBoxes().donationBox()->window();
             },
             [w] { w->infoBoxes().donationBox()->hide(); }},
            {"update box",
             [w] {
                 w->infoBoxes().updateBox()->showVersions(QStringLiteral("9.10.11"), QString::fromLatin1(pq::kVersionText));
                 return w->infoBoxes().updateBox()->window();
             },
             [w] { w->infoBoxes().updateBox()->hide(); }},
            {"message box",
             [this, main] {
                 // A question as the script editor asks it, shown without
                 // waiting for an answer.
                 box = pq::MakeMessageBox(main,
                                          pq::Translate(QStringLiteral("There are unsaved changes.")) + u'\n'
                                              + pq::Translate(QStringLiteral("Load \"%1\" and discard them?"))
                                                    .arg(QStringLiteral("Watercolor")),
                                          true);
                 box->show();
                 return static_cast<QWidget*>(box.get());
             },
             [this] { box.reset(); }},
            {"text window",
             [w] {
                 w->commands().run(QStringLiteral("addText"));
                 return w->editingTools().text().window() ? w->editingTools().text().window()->window() : nullptr;
             },
             [w] { w->editingTools().text().cancel(); }},
            {"print window",
             [w] {
                 w->printWindow().toggle();
                 return w->printWindow().window();
             },
             [w] {
                 if (w->printWindow().isVisible())
                     w->printWindow().toggle();
             }},
            {"crop",
             [w, main] {
                 w->commands().run(QStringLiteral("crop"));
                 return main;
             },
             [w] { w->editingTools().crop().cancel(); }},
            {"resize panel", [w, main] { w->commands().run(QStringLiteral("resize")); return main; },
             [w] { w->panels().closeOverlay(); }},
            {"combine panel", [w, main] { w->commands().run(QStringLiteral("combine")); return main; },
             [w] { w->panels().closeOverlay(); }},
            {"frame selector", [w, main] { w->commands().run(QStringLiteral("addFrame")); return main; },
             [w] { w->panels().closeOverlay(); }},
            {"texture selector", [w, main] { w->commands().run(QStringLiteral("addTexture")); return main; },
             [w] { w->panels().closeOverlay(); }},
            {"lut selector", [w, main] { w->panels().chooseLUT(); return main; },
             [w] { w->panels().closeOverlay(); }},
            {"manual brush", [w, main] { w->commands().run(QStringLiteral("manualBrush")); return main; },
             [w] { w->manualBrush().close(); }},
            {"batch", [w, main] { w->batch().open(); return main; }, [w] { w->batch().closeStartPanel(); }},
            {"script editor",
             [w] {
                 w->panels().showScriptEditor();
                 return w->panels().scriptEditor.data();
             },
             [w] {
                 if (w->panels().scriptEditor)
                     w->panels().scriptEditor->hide();
             }},
        };
    }

    void tour()
    {
        for (const Scene& scene : scenes()) {
            if (qEnvironmentVariableIsSet("PQ_FIT_TRACE"))
                std::fprintf(stderr, "%s %s\n", qPrintable(config), scene.name);
            QWidget* top = scene.open();
            settle();
            look(QString::fromLatin1(scene.name), top);
            scene.close();
            settle();
        }
    }

    std::unique_ptr<pq::MainWindow> window;
    std::unique_ptr<QMessageBox> box;
    QString config;
    QSet<QString> seen;
    QStringList findings;
};

TEST_P(CaptionFit, EveryCaptionFitsAndStandsOutAtEverySizeInBothThemes)
{
    QElapsedTimer clock;
    clock.start();
    window->languages().switchLanguage(GetParam());
    for (const pq::ThemeMode theme : {pq::ThemeMode::Dark, pq::ThemeMode::Light}) {
        window->applyTheme(theme);
        for (const int percent : {93, 50, 100, 150, 200}) {
            config = QStringLiteral("%1 %2 %3%:").arg(GetParam(), theme == pq::ThemeMode::Dark ? "dark" : "light").arg(percent);
            setSize(percent);
            tour();
        }
    }
    if (qEnvironmentVariableIsSet("PQ_FIT_TRACE"))
        std::fprintf(stderr, "%s: %lld ms\n", qPrintable(GetParam()), clock.elapsed());
    EXPECT_TRUE(findings.isEmpty()) << findings.size() << " findings:\n" << findings.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, CaptionFit, ::testing::ValuesIn(pq::LanguageLists::languageCodes()),
                         [](const auto& info) { return info.param.toStdString(); });

} // namespace
