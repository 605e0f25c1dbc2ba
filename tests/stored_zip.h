/*
 * Builds zip archives in memory for tests. Crc32 computes the standard zip CRC-32 one bit at a
 * time, and Put16 and Put32 append little-endian fields. RawZip writes each RawMember's local
 * header, name and bytes in turn while building a matching central directory entry that records
 * where that header starts. It then appends the central directory and an end record pointing at
 * it. Stored and StoredZip fill in a member's CRC and size from its data, whereas RawZip writes
 * whatever a RawMember declares.
 */
#pragma once

// A minimal zip writer for tests: members stored without compression, or
// given as they lie in the archive with the headers they declare.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace testzip {

inline uint32_t Crc32(const QByteArray& data)
{
    // Starting from all ones and inverting at the end is the standard conditioning; empty data
    // leaves the register untouched and returns 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        crc ^= uint8_t(ch);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only then, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void Put16(QByteArray& out, uint32_t v)
{
    // Low byte first: Put16(out, 0x1234) appends 0x34 then 0x12, and bits above 16 are dropped.
    out.append(char(v & 255));
    out.append(char((v >> 8) & 255));
}

inline void Put32(QByteArray& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A member as it lies in the archive: its bytes (compressed by `method`),
// and the CRC and uncompressed size its headers declare.
struct RawMember {
    QString name;
    QByteArray bytes;
    uint32_t method = 0; // 0 stored, 8 deflated
    uint32_t crc = 0;
    uint32_t size = 0;
};

inline RawMember Stored(const QString& name, const QByteArray& data)
{
    return {name, data, 0, Crc32(data), uint32_t(data.size())};
}

inline QByteArray RawZip(const std::vector<RawMember>& members)
{
    QByteArray out, central;
    for (const RawMember& m : members) {
        const QByteArray n = m.name.toUtf8();
        // Taken before the header is written, so the central entry can point back at it.
        const uint32_t offset = uint32_t(out.size());
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, m.method);
        Put16(out, 0);
        Put16(out, 0x21);
        Put32(out, m.crc);
        // The compressed size is the real length of bytes; the uncompressed size is the declared
        // one.
        Put32(out, uint32_t(m.bytes.size()));
        Put32(out, m.size);
        Put16(out, uint32_t(n.size()));
        Put16(out, 0);
        out.append(n);
        out.append(m.bytes);

        Put32(central, 0x02014b50);
        Put16(central, 20);
        Put16(central, 20);
        Put16(central, 0);
        Put16(central, m.method);
        Put16(central, 0);
        Put16(central, 0x21);
        Put32(central, m.crc);
        Put32(central, uint32_t(m.bytes.size()));
        Put32(central, m.size);
        Put16(central, uint32_t(n.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 0);
        Put32(central, offset);
        central.append(n);
    }
    // The central directory starts right after the last member's data.
    const uint32_t centralOffset = uint32_t(out.size());
    out.append(central);
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint32_t(members.size()));
    Put16(out, uint32_t(members.size()));
    Put32(out, uint32_t(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

inline QByteArray StoredZip(const std::vector<std::pair<QString, QByteArray>>& members)
{
    std::vector<RawMember> raw;
    raw.reserve(members.size());
    for (const auto& [name, data] : members)
        raw.push_back(Stored(name, data));
    return RawZip(raw);
}

} // namespace testzip
