#pragma once

#include <QByteArray>
#include <QIODevice>

namespace gfx {

// The image writers' output, gathered in memory. Qt's JPEG writer writes
// from inside libjpeg's callbacks, which no exception may cross: a write
// that finds no memory (or passes `room` bytes, when that is not negative)
// fails instead, and the writer leaves through the library's own error
// path (our PNG writer stops at the failed write). Every later write fails
// too.
class EncodeSink : public QIODevice {
public:
    EncodeSink(QByteArray& out, qint64 room);

    bool isSequential() const override { return true; }
    bool ranOut() const { return ranOut_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    QByteArray& out_;
    const qint64 room_;
    bool ranOut_ = false;
};

} // namespace gfx
