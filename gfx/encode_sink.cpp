/*
 * Appends writes to the referenced QByteArray until one would pass the room limit or allocation
 * fails; every write after that returns -1.
 */
#include "gfx/encode_sink.h"

namespace gfx {

EncodeSink::EncodeSink(QByteArray& out, qint64 room) : out_(out), room_(room) {}

qint64 EncodeSink::writeData(const char* data, qint64 size)
{
    if (ranOut_ || (room_ >= 0 && size > room_ - out_.size())) {
        ranOut_ = true;
        return -1;
    }
    try {
        out_.append(data, size);
    } catch (...) {
        ranOut_ = true;
        return -1;
    }
    return size;
}

} // namespace gfx
