#pragma once

#include <QObject>

#include <functional>

namespace pq {

class SplashScreen;

// Carries the splash's hand-over to the main window. A short hand-over
// time (PASTELLOQUIN_SPLASH_MS of 0 or 1) passes before the window is
// made: the hand-over then waits for it.
class SplashHandOver : public QObject {
public:
    explicit SplashHandOver(SplashScreen& splash);

    // The window is ready: takeOver runs now when the splash has handed
    // over already, else when it does.
    void attach(std::function<void()> takeOver);

private:
    void handOver();

    std::function<void()> takeOver_;
    bool due_ = false;
};

} // namespace pq
