#pragma once

#include <QString>

#include <functional>
#include <new>

namespace pq {

// Failures past start-up, told to the user after the event in which they
// happened, one box at a time: a failure while a box shows or is on its
// way is written to stderr only. A box is built only when there is room
// for it (the memory reserve can be had); until then it waits. The window
// sets the box (on the UI thread); without one, stderr only.
void SetFailureBox(std::function<void(const QString& text)> box);
void TellAfterEvent(const QString& text) noexcept;
// Whether a box is showing or on its way.
bool TellingAFailure() noexcept;

// What the user is told of work that failed: that memory ran short, or
// the error's own words.
QString EventFailureText(bool outOfMemory, const QString& what);

// The work that asked for memory ran short and its std::bad_alloc was
// caught there, before the toolkit's frames: the user is told that the
// last action could not finish. Any thread.
void ShortOfMemory(const char* context) noexcept;

// Runs fn; a std::bad_alloc from it stops here (ShortOfMemory). False when
// it did. Other exceptions go on.
template <typename Fn>
bool CatchShortOfMemory(const char* context, Fn&& fn)
{
    try {
        fn();
        return true;
    } catch (const std::bad_alloc&) {
        ShortOfMemory(context);
    }
    return false;
}

} // namespace pq
