/*
 * Serialises the messages between the job and an engine host, and frames them on a socket. Writer
 * builds payloads from little-endian 64-bit integers, single bytes and length-prefixed strings.
 * Reader parses them back and fails rather than reading past the end. Each Decode function then
 * rejects a payload that failed, has bytes left over, or holds an out-of-range kind, flag, count
 * or size. A frame is a kind byte and a four-byte little-endian payload size, followed by the
 * payload, and sendmsg is repeated until every byte is out.
 */
#include "rar/EngineWire.h"

#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <initializer_list>
#include <limits>
#include <span>

namespace tarnwick::wire {
namespace {

// Appends fixed-size little-endian integers and length-prefixed strings.
class Writer {
public:
    void U8(std::uint8_t value) { m_bytes.push_back(static_cast<char>(value)); }
    // Lowest byte first: 0x0102 goes out as 02 01 followed by six zero bytes.
    void U64(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    // An eight-byte length, then the raw bytes with no terminator, so text may contain zero bytes.
    void Text(std::string_view text) {
        U64(text.size());
        m_bytes.append(text);
    }
    // Moves the built bytes out, so it is the writer's last call.
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

// Reads what Writer wrote; any read past the end leaves the reader failed for good.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    // Past the end it returns 0, so a short payload reads as zeros and empties, which the callers'
    // Failed or Complete checks then reject.
    std::uint8_t U8() {
        if (m_at >= m_bytes.size()) {
            m_failed = true;
            return 0;
        }
        return static_cast<std::uint8_t>(m_bytes[m_at++]);
    }
    std::uint64_t U64() {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value |= std::uint64_t(U8()) << (8 * i);
        return value;
    }
    std::string Text() {
        const std::uint64_t size = U64();
        // Comparing against the bytes left, instead of adding size to m_at, keeps a huge declared
        // size from overflowing the test.
        if (m_failed || size > m_bytes.size() - m_at) {
            m_failed = true;
            return {};
        }
        std::string text(m_bytes.substr(m_at, size));
        m_at += size;
        return text;
    }
    // Everything read, nothing left over.
    bool Complete() const { return !m_failed && m_at == m_bytes.size(); }
    bool Failed() const { return m_failed; }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
    bool m_failed = false;
};

// The largest values the decoders accept; a byte above them is rejected rather than cast to the
// enum.
constexpr auto kLastKind = static_cast<std::uint8_t>(EntryKind::FileCopy);
constexpr auto kLastFormat = static_cast<std::uint64_t>(RarFormat::Rar50);

// Flags of a header, one bit each, in this order.
std::uint64_t Bits(std::initializer_list<bool> flags) {
    std::uint64_t bits = 0;
    int at = 0;
    // Example: {true, false, true} gives 0b101, which is 5.
    for (const bool flag : flags) bits |= std::uint64_t(flag ? 1 : 0) << at++;
    return bits;
}

bool Bit(std::uint64_t bits, int at) {
    return (bits >> at) & 1;
}

// The field order here and in ReadEntryHeader must match exactly, since the format carries no
// field tags.
void WriteEntryHeader(Writer& out, const RarEntryHeader& header) {
    out.U64(static_cast<std::uint64_t>(header.headerOffset));
    out.Text(header.name);
    out.Text(header.storedName);
    out.U64(static_cast<std::uint64_t>(header.unpackedSize));
    out.U64(header.version);
    out.U64(static_cast<std::uint64_t>(header.dictionarySize));
    // Bit 0 is nameHasUnicodeForm and bit 5 is continuesInNext, matching the indexes
    // ReadEntryHeader passes to Bit.
    out.U64(Bits({header.nameHasUnicodeForm, header.folder, header.symlink, header.encrypted,
                  header.continuedFromPrevious, header.continuesInNext}));
    out.U64(header.dosTime);
    out.Text(header.fileCopyOf);
}

// Does not stop on failure; once the reader has failed, every later field is zero or empty, and
// the caller checks Failed.
RarEntryHeader ReadEntryHeader(Reader& in) {
    RarEntryHeader header;
    header.headerOffset = static_cast<std::int64_t>(in.U64());
    header.name = in.Text();
    header.storedName = in.Text();
    header.unpackedSize = static_cast<std::int64_t>(in.U64());
    // These narrowing casts keep only the low bits of a value too wide for the field.
    header.version = static_cast<unsigned>(in.U64());
    header.dictionarySize = static_cast<std::int64_t>(in.U64());
    const std::uint64_t flags = in.U64();
    header.nameHasUnicodeForm = Bit(flags, 0);
    header.folder = Bit(flags, 1);
    header.symlink = Bit(flags, 2);
    header.encrypted = Bit(flags, 3);
    header.continuedFromPrevious = Bit(flags, 4);
    header.continuesInNext = Bit(flags, 5);
    header.dosTime = static_cast<std::uint32_t>(in.U64());
    header.fileCopyOf = in.Text();
    return header;
}

void WriteArchiveInfo(Writer& out, const RarArchiveInfo& info) {
    out.U64(static_cast<std::uint64_t>(info.format));
    out.U64(static_cast<std::uint64_t>(info.signatureOffset));
    // Bits 0 to 7 in this order; ReadArchiveInfo reads them back with the same indexes.
    out.U64(Bits({info.opened, info.volume, info.firstVolume, info.newNaming, info.encryptedHeaders,
                  info.solid, info.hasNextVolume, info.headerDamaged}));
    out.U64(info.entries.size());
    for (const auto& entry : info.entries) WriteEntryHeader(out, entry);
    out.U64(info.streamEdits.size());
    for (const auto& edit : info.streamEdits) {
        out.U64(static_cast<std::uint64_t>(edit.offset));
        out.U64(static_cast<std::uint64_t>(edit.size));
        out.Text(edit.replacement);
    }
}

// Counts are bounded by the payload's size, so a wrong one fails the read instead of the memory.
std::optional<RarArchiveInfo> ReadArchiveInfo(Reader& in, std::size_t payloadSize) {
    RarArchiveInfo info;
    const std::uint64_t format = in.U64();
    info.signatureOffset = static_cast<std::int64_t>(in.U64());
    const std::uint64_t flags = in.U64();
    info.opened = Bit(flags, 0);
    info.volume = Bit(flags, 1);
    info.firstVolume = Bit(flags, 2);
    info.newNaming = Bit(flags, 3);
    info.encryptedHeaders = Bit(flags, 4);
    info.solid = Bit(flags, 5);
    info.hasNextVolume = Bit(flags, 6);
    info.headerDamaged = Bit(flags, 7);
    const std::uint64_t entries = in.U64();
    // Each entry takes more than one byte, so a count above the payload's size can never be met.
    // Stopping at that cap, or on the first failure, leaves fewer entries than declared, and the
    // check below rejects it.
    for (std::uint64_t i = 0; i < entries && i <= payloadSize && !in.Failed(); ++i) {
        info.entries.push_back(ReadEntryHeader(in));
    }
    const std::uint64_t edits = in.U64();
    for (std::uint64_t i = 0; i < edits && i <= payloadSize && !in.Failed(); ++i) {
        RarStreamEdit edit;
        edit.offset = static_cast<std::int64_t>(in.U64());
        edit.size = static_cast<std::int64_t>(in.U64());
        edit.replacement = in.Text();
        info.streamEdits.push_back(std::move(edit));
    }
    // A short list means the loop stopped on a failure or on the cap; the format is range-checked
    // only here, before it is cast.
    if (format > kLastFormat || info.entries.size() != entries ||
        info.streamEdits.size() != edits) {
        return std::nullopt;
    }
    info.format = static_cast<RarFormat>(format);
    return info;
}
// The largest outcome value DecodeOutcome accepts.
constexpr auto kLastOutcome = static_cast<std::uint8_t>(EngineOutcome::EngineLost);

}  // namespace

namespace {

// Writes every part, whole, to a blocking socket, however the kernel splits the write.
bool WriteParts(int fd, std::span<iovec> parts) {
    // first indexes the first part that has not been fully sent.
    std::size_t first = 0;
    while (first < parts.size()) {
        msghdr message{};
        message.msg_iov = parts.data() + first;
        message.msg_iovlen = parts.size() - first;
        // MSG_NOSIGNAL: a host that has gone must not take the job's program with it (SIGPIPE)
        const ssize_t wrote = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        // A write interrupted by a signal is retried with the same parts.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return false;
        auto left = static_cast<std::size_t>(wrote);
        while (first < parts.size() && left >= parts[first].iov_len) left -= parts[first++].iov_len;
        if (first < parts.size()) {
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + left;
            parts[first].iov_len -= left;
        }
    }
    return true;
}

using FrameHeader = std::array<unsigned char, kFrameHeader>;

FrameHeader HeaderOf(std::uint8_t kind, std::size_t payloadSize) {
    // Four size bytes follow the kind byte, lowest first. Example: a 300-byte payload of kind 2
    // gives 02 2C 01 00 00.
    const auto size = static_cast<std::uint32_t>(payloadSize);
    return {kind, static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
            static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 24)};
}

}  // namespace

bool WriteFrame(int fd, std::uint8_t kind, std::string_view payload) {
    FrameHeader header = HeaderOf(kind, payload.size());
    // Header and payload go out in one gather write with no joining copy. iovec has no const
    // pointer, and sendmsg only reads from it.
    iovec parts[2] = {{header.data(), header.size()},
                      {const_cast<char*>(payload.data()), payload.size()}};
    return WriteParts(fd, parts);
}

// Headers and payloads are interleaved in sending order and passed to a single WriteParts call, so
// the second frame follows the first directly.
bool WriteFramePair(int fd, FrameOut first, FrameOut second) {
    FrameHeader headers[2] = {HeaderOf(first.kind, first.payload.size()),
                              HeaderOf(second.kind, second.payload.size())};
    iovec parts[4] = {{headers[0].data(), kFrameHeader},
                      {const_cast<char*>(first.payload.data()), first.payload.size()},
                      {headers[1].data(), kFrameHeader},
                      {const_cast<char*>(second.payload.data()), second.payload.size()}};
    return WriteParts(fd, parts);
}

// Layout: engine name, memory allowance, signature offset, then the volume count and names, then
// the header count and each archive info. DecodeOpen reads them in the same order.
std::string EncodeOpen(const OpenRequest& open) {
    Writer out;
    out.Text(open.engine);
    out.U64(open.memoryAllowance);
    out.U64(static_cast<std::uint64_t>(open.set.signatureOffset));
    out.U64(open.set.volumes.size());
    for (const auto& volume : open.set.volumes) out.Text(volume);
    out.U64(open.set.headers.size());
    for (const auto& info : open.set.headers) WriteArchiveInfo(out, info);
    return out.Take();
}

std::optional<OpenRequest> DecodeOpen(std::string_view payload) {
    Reader in(payload);
    OpenRequest open;
    open.engine = in.Text();
    open.memoryAllowance = in.U64();
    open.set.signatureOffset = static_cast<std::int64_t>(in.U64());
    const std::uint64_t count = in.U64();
    // Once the reader has failed, each Text returns empty at once, and the payload-size cap bounds
    // the loop.
    for (std::uint64_t i = 0; i < count && i <= payload.size(); ++i) {
        open.set.volumes.push_back(in.Text());
    }
    const std::uint64_t headers = in.U64();
    for (std::uint64_t i = 0; i < headers && i <= payload.size() && !in.Failed(); ++i) {
        auto info = ReadArchiveInfo(in, payload.size());
        // One bad archive info rejects the whole request.
        if (!info) return std::nullopt;
        open.set.headers.push_back(std::move(*info));
    }
    // Complete requires every byte to be used, so trailing bytes also reject the request.
    if (!in.Complete() || open.set.volumes.size() != count || open.set.headers.size() != headers) {
        return std::nullopt;
    }
    return open;
}

std::string EncodeEntry(const EngineEntry& entry) {
    Writer out;
    out.Text(entry.name);
    out.U8(static_cast<std::uint8_t>(entry.kind));
    out.Text(entry.linkTarget);
    out.U64(static_cast<std::uint64_t>(entry.size));
    out.U8(entry.encrypted ? 1 : 0);
    // A presence byte for the optional time; the seconds and nanoseconds follow only when it is 1.
    out.U8(entry.modified ? 1 : 0);
    if (entry.modified) {
        out.U64(static_cast<std::uint64_t>(entry.modified->seconds));
        out.U64(static_cast<std::uint64_t>(entry.modified->nanoseconds));
    }
    return out.Take();
}

std::optional<EngineEntry> DecodeEntry(std::string_view payload) {
    Reader in(payload);
    EngineEntry entry;
    entry.name = in.Text();
    const std::uint8_t kind = in.U8();
    entry.linkTarget = in.Text();
    const std::uint64_t size = in.U64();
    const std::uint8_t encrypted = in.U8();
    const std::uint8_t modified = in.U8();
    // A presence byte other than 0 or 1 reads no time fields; the modified > 1 test below rejects
    // it.
    if (modified == 1) {
        const auto seconds = static_cast<std::int64_t>(in.U64());
        const std::uint64_t nanoseconds = in.U64();
        // Nanoseconds must be under one second; this is checked before narrowing to 32 bits.
        if (nanoseconds >= 1'000'000'000) return std::nullopt;
        entry.modified = EntryTime{seconds, static_cast<std::int32_t>(nanoseconds)};
    }
    if (!in.Complete() || kind > kLastKind || encrypted > 1 || modified > 1 ||
        size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    entry.kind = static_cast<EntryKind>(kind);
    entry.size = static_cast<std::int64_t>(size);
    entry.encrypted = encrypted == 1;
    return entry;
}

std::string EncodeSlot(SlotData data) {
    Writer out;
    out.U64(data.slot);
    out.U64(data.size);
    return out.Take();
}

std::optional<SlotData> DecodeSlot(std::string_view payload) {
    Reader in(payload);
    const std::uint64_t slot = in.U64();
    const std::uint64_t size = in.U64();
    // The slot must index the ring, and the size must be from 1 to kSlotSize, so a slot message
    // carrying no bytes is rejected.
    if (!in.Complete() || slot >= kRingSlots || size == 0 || size > kSlotSize) return std::nullopt;
    return SlotData{static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(size)};
}

std::string EncodeOutcome(EngineOutcome outcome) {
    // A single byte holding the enum's value.
    return std::string(1, static_cast<char>(outcome));
}

std::optional<EngineOutcome> DecodeOutcome(std::string_view payload) {
    // Anything other than exactly one byte, or a value past EngineLost, is rejected.
    if (payload.size() != 1 || static_cast<std::uint8_t>(payload[0]) > kLastOutcome) {
        return std::nullopt;
    }
    return static_cast<EngineOutcome>(payload[0]);
}

}  // namespace tarnwick::wire
