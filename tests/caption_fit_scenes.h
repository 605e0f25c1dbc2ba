#pragma once

// What the caption sweep opens: every window, panel, popup and menu of the
// program, each opened the way a user opens it and closed again.

#include "gfx/image.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QMessageBox;
class QWidget;

namespace pq {
class MainWindow;
class SplashScreen;
} // namespace pq

namespace fitcheck {

// Where a scene looks the same, so that it is looked at once there.
enum class Varies {
    Everywhere, // language, size and theme
    ByTheme,    // a picture without text
    Never,      // artwork
};

// Text a widget paints itself, in the coordinates of what is looked at.
struct PaintedText {
    QString text;
    QRect area;
};

// A part a scene floats over the window, and what it must leave in view.
struct Floating {
    const QWidget* part = nullptr;
    QList<const QWidget*> leftInView;
};

struct Scene {
    Scene(QString sceneName, std::function<QWidget*()> opener, std::function<void()> closer,
          Varies where = Varies::Everywhere)
        : name(std::move(sceneName)), open(std::move(opener)), close(std::move(closer)), varies(where)
    {
    }

    QString name;
    // Opens it and returns what to look at: a window, or the part of the
    // main window that shows it; null when there is nothing to look at.
    std::function<QWidget*()> open;
    std::function<void()> close;
    Varies varies = Varies::Everywhere;
    // A dialog or menu that runs its own loop: `open` returns once it has
    // closed again, and it is looked at while it is up.
    bool runsOwnLoop = false;
    // A picture to look at instead of a grab of the widget (the splash,
    // which plays its animation on the real clock).
    std::function<QImage()> picture;
    // Text the widget paints, looked at for its contrast.
    std::function<QList<PaintedText>()> paintedText;
    // Parts floating over the window, looked at for their place.
    std::function<QList<Floating>()> floating;
};

// What the scenes keep alive between opening and closing.
struct SceneState {
    pq::MainWindow* window = nullptr;
    std::unique_ptr<QMessageBox> box;
    std::unique_ptr<pq::SplashScreen> splash;
    gfx::Image keptResult;
    int keptEffect = -1;
};

std::vector<Scene> SweepScenes(SceneState& state);

} // namespace fitcheck
