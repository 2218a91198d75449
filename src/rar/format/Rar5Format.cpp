/*
 * Encodes and decodes RAR 5.0 headers and the records within them. A header is a CRC32, a vint
 * size, then the type, the flags, an optional extra-area size and data size, the body, and the
 * extra area last. EncodeBlock builds it inside out so the size and the checksum can cover what
 * follows. DecodeBlockAsItStands splits body from extra by counting the extra size back from the
 * end. DecodeExtra and EncodeExtra split the extra area into typed records, whose contents the
 * file-field, redirection, time and encryption-parameter decoders read, each returning nullopt
 * when a read runs short.
 */
#include "rar/format/Rar5Format.h"

#include <algorithm>

namespace tarnwick::rar5 {

Bytes EncodeBlock(const Block& block, std::size_t dataSizeLength) {
    Bytes fields;
    PutVint(fields, block.type);
    // kHasExtra and kHasData are recomputed from the contents; a caller's kHasData survives even
    // with dataSize 0, so the field is still written.
    std::uint64_t flags = block.flags & ~(kHasExtra | kHasData);
    if (!block.extra.empty()) flags |= kHasExtra;
    if (block.dataSize > 0 || (block.flags & kHasData) != 0) flags |= kHasData;
    PutVint(fields, flags);
    if ((flags & kHasExtra) != 0) PutVint(fields, block.extra.size());
    // Padding to dataSizeLength lets a later size be written over this one without moving the
    // header's bytes.
    if ((flags & kHasData) != 0) PutVint(fields, block.dataSize, dataSizeLength);
    PutBytes(fields, block.body);
    PutBytes(fields, block.extra);

    Bytes sized;
    PutVint(sized, fields.size());
    PutBytes(sized, fields);
    Bytes header;
    // The checksum covers the size vint and the fields, everything after the CRC itself.
    PutLe32(header, Crc32(sized));
    PutBytes(header, sized);
    return header;
}

std::optional<std::size_t> HeaderLengthFrom(std::span<const std::uint8_t> start) {
    if (start.size() < 5) return std::nullopt;
    // At most three size bytes are looked at, so a size needing a fourth vint byte fails the
    // reader; a size of 100 takes one byte and gives 4 + 1 + 100 = 105.
    ByteReader reader(start.subspan(4, std::min<std::size_t>(start.size() - 4, 3)));
    const std::uint64_t size = reader.Vint();
    if (!reader.ok() || size == 0 || size > kMaxHeaderSize) return std::nullopt;
    return 4 + reader.position() + static_cast<std::size_t>(size);
}

std::optional<Block> DecodeBlock(std::span<const std::uint8_t> header) {
    // Only the four CRC bytes are guarded here; the shared decoder then checks the size.
    if (header.size() < 4 || Crc32(header.subspan(4)) != Le32(header.data())) return std::nullopt;
    return DecodeBlockAsItStands(header);
}

std::optional<Block> DecodeBlockAsItStands(std::span<const std::uint8_t> header) {
    ByteReader reader(header);
    reader.Skip(4);  // the CRC
    const std::uint64_t size = reader.Vint();
    // The size must equal exactly what follows it.
    if (!reader.ok() || size != reader.remaining()) return std::nullopt;

    Block block;
    block.type = reader.Vint();
    block.flags = reader.Vint();
    const std::uint64_t extraSize = (block.flags & kHasExtra) != 0 ? reader.Vint() : 0;
    block.dataSize = (block.flags & kHasData) != 0 ? reader.Vint() : 0;
    // The extra area is checked against what is left after the fixed fields, and everything before
    // it is the body.
    if (!reader.ok() || extraSize > reader.remaining()) return std::nullopt;
    const auto body = reader.Take(reader.remaining() - static_cast<std::size_t>(extraSize));
    const auto extra = reader.Take(static_cast<std::size_t>(extraSize));
    block.body.assign(body.begin(), body.end());
    block.extra.assign(extra.begin(), extra.end());
    return block;
}

std::optional<std::vector<ExtraRecord>> DecodeExtra(std::span<const std::uint8_t> extra) {
    std::vector<ExtraRecord> records;
    ByteReader reader(extra);
    while (reader.ok() && reader.remaining() > 0) {
        const std::uint64_t size = reader.Vint();
        // A record's size counts its type vint and its data; a size of zero, or more than remains,
        // ends the decode.
        if (!reader.ok() || size == 0 || size > reader.remaining()) return std::nullopt;
        ByteReader record(reader.Take(static_cast<std::size_t>(size)));
        ExtraRecord parsed;
        parsed.type = record.Vint();
        const auto data = record.Take(record.remaining());
        // A type vint that runs past the record's own size fails here.
        if (!record.ok()) return std::nullopt;
        parsed.data.assign(data.begin(), data.end());
        records.push_back(std::move(parsed));
    }
    if (!reader.ok()) return std::nullopt;
    return records;
}

Bytes EncodeExtra(const std::vector<ExtraRecord>& records) {
    Bytes extra;
    for (const auto& record : records) {
        // The size mirrors the decoder, type vint length plus data: type 2 with 5 data bytes gives
        // a size of 6.
        PutVint(extra, VintLength(record.type) + record.data.size());
        PutVint(extra, record.type);
        PutBytes(extra, record.data);
    }
    return extra;
}

std::optional<FileFields> DecodeFileFields(std::span<const std::uint8_t> body) {
    ByteReader reader(body);
    FileFields fields;
    fields.fileFlags = reader.Vint();
    fields.unpackedSize = reader.Vint();
    fields.attributes = reader.Vint();
    if ((fields.fileFlags & kHasTime) != 0) fields.mtime = reader.Le32();
    if ((fields.fileFlags & kHasCrc) != 0) fields.crc = reader.Le32();
    fields.compression = reader.Vint();
    fields.hostOs = reader.Vint();
    const std::uint64_t nameLength = reader.Vint();
    // The name length is compared as a 64-bit value before the narrowing cast, so a huge length is
    // refused rather than truncated; bytes after the name are ignored.
    if (!reader.ok() || nameLength > reader.remaining()) return std::nullopt;
    const auto name = reader.Take(static_cast<std::size_t>(nameLength));
    fields.name.assign(name.begin(), name.end());
    if (!reader.ok()) return std::nullopt;
    return fields;
}

std::optional<Redirection> DecodeRedirection(std::span<const std::uint8_t> data) {
    ByteReader reader(data);
    Redirection redirection;
    redirection.kind = reader.Vint();
    // The flags are read only to reach the target length.
    reader.Vint();  // flags
    const std::uint64_t size = reader.Vint();
    if (!reader.ok() || size > reader.remaining()) return std::nullopt;
    const auto target = reader.Take(static_cast<std::size_t>(size));
    redirection.target.assign(target.begin(), target.end());
    return redirection;
}

namespace {

constexpr std::uint64_t kTimeUnix = 0x01;
constexpr std::uint64_t kTimeModified = 0x02;
constexpr std::uint64_t kTimeNanoseconds = 0x10;
// Windows FILETIME counts 100 ns steps from 1601; Unix time seconds from 1970.
constexpr std::int64_t kFiletimeOf1970 = 116444736000000000;

}  // namespace

std::optional<RecordTime> DecodeModifiedTime(std::span<const std::uint8_t> data) {
    ByteReader reader(data);
    const std::uint64_t flags = reader.Vint();
    if (!reader.ok() || !(flags & kTimeModified)) return std::nullopt;
    // Without the Unix flag the time is an 8-byte FILETIME.
    if (!(flags & kTimeUnix)) {
        const std::uint64_t low = reader.Le32();
        const std::int64_t filetime =
            static_cast<std::int64_t>(low | std::uint64_t(reader.Le32()) << 32);
        if (!reader.ok()) return std::nullopt;
        const std::int64_t since1970 = filetime - kFiletimeOf1970;
        // Floor division keeps the remainder non-negative for times before 1970: since1970 = -1
        // gives seconds -1 and 9,999,999 ticks, or 999,999,900 ns.
        const std::int64_t seconds =
            since1970 >= 0 ? since1970 / 10000000 : (since1970 - 9999999) / 10000000;
        return RecordTime{seconds,
                          static_cast<std::int32_t>((since1970 - seconds * 10000000) * 100)};
    }
    // Unix seconds are read as an unsigned 32-bit value.
    RecordTime time{reader.Le32(), 0};
    if (flags & kTimeNanoseconds) {
        // the nanoseconds follow every time the record holds, in the same order
        const int times = 1 + ((flags & 0x04) ? 1 : 0) + ((flags & 0x08) ? 1 : 0);
        for (int i = 1; i < times; ++i) reader.Le32();
        time.nanoseconds = static_cast<std::int32_t>(reader.Le32() & 0x3fffffff);
    }
    if (!reader.ok()) return std::nullopt;
    return time;
}

Bytes EncodeFileFields(const FileFields& fields) {
    Bytes body;
    PutVint(body, fields.fileFlags);
    PutVint(body, fields.unpackedSize);
    PutVint(body, fields.attributes);
    // Optional fields are written only when fileFlags names them, in the order DecodeFileFields
    // reads them.
    if ((fields.fileFlags & kHasTime) != 0) PutLe32(body, fields.mtime);
    if ((fields.fileFlags & kHasCrc) != 0) PutLe32(body, fields.crc);
    PutVint(body, fields.compression);
    PutVint(body, fields.hostOs);
    PutVint(body, fields.name.size());
    PutText(body, fields.name);
    return body;
}

std::optional<CryptParams> DecodeCryptParams(std::span<const std::uint8_t> data, bool withIv) {
    ByteReader reader(data);
    CryptParams params;
    const std::uint64_t version = reader.Vint();
    params.flags = reader.Vint();
    params.log2Rounds = reader.Byte();
    const auto salt = reader.Take(16);
    // The salt is read before the version is judged, and any non-zero version is refused.
    if (!reader.ok() || version != 0) return std::nullopt;  // 0 is AES-256, the only one known
    std::copy(salt.begin(), salt.end(), params.salt.begin());
    // The IV is present only when the caller says this record kind carries one.
    if (withIv) {
        const auto iv = reader.Take(16);
        if (!reader.ok()) return std::nullopt;
        std::copy(iv.begin(), iv.end(), params.iv.begin());
    }
    if ((params.flags & kHasCheck) != 0) {
        const auto check = reader.Take(12);
        if (!reader.ok()) return std::nullopt;
        std::copy(check.begin(), check.end(), params.check.begin());
    }
    return params;
}

Bytes EncodeCryptParams(const CryptParams& params, bool withIv) {
    Bytes data;
    // Always writes version 0, the only one DecodeCryptParams accepts.
    PutVint(data, 0);
    PutVint(data, params.flags);
    data.push_back(params.log2Rounds);
    PutBytes(data, params.salt);
    if (withIv) PutBytes(data, params.iv);
    if ((params.flags & kHasCheck) != 0) PutBytes(data, params.check);
    return data;
}

}  // namespace tarnwick::rar5
