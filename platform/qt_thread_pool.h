#pragma once

namespace platform {

// Qt's image conversions and smooth scaling cut a large picture into
// slices for Qt's global thread pool and wait for every slice; a pool
// thread the system cannot start takes its slice with it, and the wait
// (and the one at the program's end) never ends. Call this right after the
// application object is made, before other threads take the room there
// is: the pool gets one thread, started now and kept, and starts no other
// (Qt's slices then run one after another on it). False when that thread
// could not start: the pool is of no use then, and the program should end
// at once (std::_Exit, as the application's end would wait on it).
bool SettleQtThreadPool();

} // namespace platform
