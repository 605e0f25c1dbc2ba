#pragma once

#include <QObject>

#include <functional>

namespace pq {

// Takes the memory reserve back once running short has passed. At each
// idle moment of the UI thread's loop (and whenever check() is called), a
// reserve given back is mapped again. Where it cannot be, memory is still
// nearly gone: the user is told, once until the reserve is back, to save
// the picture while the program can (when there is one to save). Nothing is done while a failure box
// shows or waits for room: it has the reserve's room, and a shortage the
// failed action leaves behind is told only when it outlasts that action.
class MemoryWatch : public QObject {
public:
    explicit MemoryWatch(QObject* parent = nullptr);

    void check();
    // Whether the user has been told of this shortage.
    bool warned() const { return warned_; }

    // Whether there is work to lose (an unsaved picture); without it, a
    // shortage is not told. None: there always is.
    std::function<bool()> workToSave;

private:
    bool warned_ = false;
};

} // namespace pq
