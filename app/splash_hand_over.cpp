/*
 * Runs the main window's take-over once both the splash has handed over and attach has supplied
 * it, whichever of the two comes first.
 */
#include "app/splash_hand_over.h"

#include "app/splash.h"

namespace pq {

SplashHandOver::SplashHandOver(SplashScreen& splash)
{
    connect(&splash, &SplashScreen::handOver, this, [this] { handOver(); });
}

void SplashHandOver::attach(std::function<void()> takeOver)
{
    takeOver_ = std::move(takeOver);
    if (due_)
        handOver();
}

void SplashHandOver::handOver()
{
    due_ = !takeOver_;
    if (takeOver_)
        takeOver_();
}

} // namespace pq
