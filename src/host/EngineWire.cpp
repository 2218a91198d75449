/*
 * Frames the messages between job and engine host and encodes and decodes their payloads. A frame
 * is one kind byte, then the payload size as four bytes from the lowest up, then the payload. Each
 * Encode function writes its fields with FieldWriter in a fixed order, and its Decode partner
 * reads them back in that order with FieldReader. A decoder returns nullopt when the fields run
 * short, leave bytes over or hold a value out of range, so nothing the other side sends is used
 * unchecked.
 */
#include "host/EngineWire.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <span>

#include "host/WireFields.h"

namespace tarnwick::wire {
namespace {

// The highest EntryKind and EngineOutcome values; a decoded byte above them is refused.
constexpr auto kLastKind = static_cast<std::uint8_t>(EntryKind::FileCopy);
constexpr auto kLastOutcome = static_cast<std::uint8_t>(EngineOutcome::EngineLost);

// Writes every part, whole, to a blocking socket, however the kernel splits the write.
bool WriteParts(int fd, std::span<iovec> parts) {
    // first is the index of the first part not yet wholly sent, and each pass resends from there.
    std::size_t first = 0;
    while (first < parts.size()) {
        msghdr message{};
        message.msg_iov = parts.data() + first;
        message.msg_iovlen = parts.size() - first;
        // MSG_NOSIGNAL: a host that has gone must not take the job's program with it (SIGPIPE)
        const ssize_t wrote = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        // A send interrupted by a signal is simply tried again.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return false;
        // Skips the parts this send covered whole (empty ones too), then moves into a part sent
        // only in part. Example: parts of 5 and 100 bytes with 30 sent leave first at 1, pointing
        // 25 bytes in, with 75 left.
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

// The kind byte comes first, then the size's four bytes from the lowest up.
FrameHeader HeaderOf(std::uint8_t kind, std::size_t payloadSize) {
    const auto size = static_cast<std::uint32_t>(payloadSize);
    return {kind, static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
            static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 24)};
}

}  // namespace

// Header and payload go out from their own buffers in one gathered write, so the payload is never
// copied.
bool WriteFrame(int fd, std::uint8_t kind, std::string_view payload) {
    FrameHeader header = HeaderOf(kind, payload.size());
    iovec parts[2] = {{header.data(), header.size()},
                      {const_cast<char*>(payload.data()), payload.size()}};
    return WriteParts(fd, parts);
}

// Two frames go out back to back through one gathered write of four parts.
bool WriteFramePair(int fd, FrameOut first, FrameOut second) {
    FrameHeader headers[2] = {HeaderOf(first.kind, first.payload.size()),
                              HeaderOf(second.kind, second.payload.size())};
    iovec parts[4] = {{headers[0].data(), kFrameHeader},
                      {const_cast<char*>(first.payload.data()), first.payload.size()},
                      {headers[1].data(), kFrameHeader},
                      {const_cast<char*>(second.payload.data()), second.payload.size()}};
    return WriteParts(fd, parts);
}

// Field order: engine, allowance, volume count, every path, one size per volumeSizes item, format
// headers, and the dataWithEntry flag. DecodeOpen expects as many sizes as paths and refuses
// anything else.
std::string EncodeOpen(const OpenRequest& open) {
    FieldWriter out;
    out.Text(open.engine);
    out.U64(open.memoryAllowance);
    out.U64(open.source.volumes.size());
    for (const auto& volume : open.source.volumes) out.Text(volume);
    for (const std::int64_t size : open.volumeSizes) out.U64(static_cast<std::uint64_t>(size));
    out.Text(open.source.formatHeaders);
    out.U64(open.dataWithEntry);
    return out.Take();
}

std::optional<OpenRequest> DecodeOpen(std::string_view payload) {
    FieldReader in(payload);
    OpenRequest open;
    open.engine = in.Text();
    open.memoryAllowance = in.U64();
    const std::uint64_t count = in.U64();
    // Bounding i by the payload's size keeps a huge count from running the loop far past what the
    // payload could hold. Such a count then fails the count checks below.
    for (std::uint64_t i = 0; i < count && i <= payload.size() && !in.Failed(); ++i) {
        open.source.volumes.push_back(in.Text());
    }
    for (std::uint64_t i = 0; i < count && i <= payload.size() && !in.Failed(); ++i) {
        const auto size = static_cast<std::int64_t>(in.U64());
        // Every negative size arrives as -1. Example: 2^63 read as int64 is its minimum, which is
        // raised to -1.
        open.volumeSizes.push_back(std::max<std::int64_t>(size, -1));
    }
    open.source.formatHeaders = in.Text();
    const std::uint64_t dataWithEntry = in.U64();
    open.dataWithEntry = dataWithEntry == 1;
    // All fields must be used up, both lists must hold count items, and the flag must be 0 or 1.
    if (!in.Complete() || open.source.volumes.size() != count || open.volumeSizes.size() != count ||
        dataWithEntry > 1) {
        return std::nullopt;
    }
    return open;
}

// Only an unencrypted plain file of 1 to kSlotSize bytes qualifies, so its data fits in one slot.
bool DataComesWithEntry(const EngineEntry& entry) {
    return entry.kind == EntryKind::File && !entry.encrypted && entry.size > 0 &&
           static_cast<std::uint64_t>(entry.size) <= kSlotSize;
}

std::string EncodeByteRequest(ByteRequest request) {
    FieldWriter out;
    out.U64(request.volume);
    out.U64(static_cast<std::uint64_t>(request.offset));
    out.U64(request.length);
    return out.Take();
}

std::optional<ByteRequest> DecodeByteRequest(std::string_view payload) {
    FieldReader in(payload);
    const std::uint64_t volume = in.U64();
    const std::uint64_t offset = in.U64();
    const std::uint64_t length = in.U64();
    // Refuses an offset beyond int64 and a length of 0 or above kLongestByteRequest.
    if (!in.Complete() || offset > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ||
        length == 0 || length > kLongestByteRequest) {
        return std::nullopt;
    }
    return ByteRequest{volume, static_cast<std::int64_t>(offset),
                       static_cast<std::uint32_t>(length)};
}

// A leading 1 followed by the bytes, or a lone 0 when there are none.
std::string EncodeBytes(std::optional<std::string_view> bytes) {
    std::string payload(1, bytes ? '\1' : '\0');
    if (bytes) payload.append(*bytes);
    return payload;
}

// nullopt outside means the payload is malformed, while an empty inner optional means the other
// side sent no bytes.
std::optional<std::optional<std::string_view>> DecodeBytes(std::string_view payload,
                                                           std::size_t asked) {
    // Refused when the payload is empty or carries more bytes than were asked for. Example: with
    // 4096 asked, a 4098-byte payload carries 4097 and fails.
    if (payload.empty() || payload[0] > 1 || payload.size() - 1 > asked) return std::nullopt;
    if (payload[0] == 0) {
        // A 0 flag must stand alone.
        if (payload.size() != 1) return std::nullopt;
        return std::optional<std::string_view>();
    }
    return std::optional<std::string_view>(payload.substr(1));
}

std::string EncodeEntry(const EngineEntry& entry) {
    FieldWriter out;
    out.Text(entry.name);
    out.U8(static_cast<std::uint8_t>(entry.kind));
    out.Text(entry.linkTarget);
    out.U64(static_cast<std::uint64_t>(entry.size));
    out.U8(entry.encrypted ? 1 : 0);
    out.U8(entry.modified ? 1 : 0);
    if (entry.modified) {
        out.U64(static_cast<std::uint64_t>(entry.modified->seconds));
        out.U64(static_cast<std::uint64_t>(entry.modified->nanoseconds));
    }
    return out.Take();
}

std::optional<EngineEntry> DecodeEntry(std::string_view payload) {
    FieldReader in(payload);
    EngineEntry entry;
    entry.name = in.Text();
    const std::uint8_t kind = in.U8();
    entry.linkTarget = in.Text();
    const std::uint64_t size = in.U64();
    const std::uint8_t encrypted = in.U8();
    const std::uint8_t modified = in.U8();
    if (modified == 1) {
        const auto seconds = static_cast<std::int64_t>(in.U64());
        const std::uint64_t nanoseconds = in.U64();
        // Nanoseconds must stay below one second, so the narrowing to int32 is exact.
        if (nanoseconds >= 1'000'000'000) return std::nullopt;
        entry.modified = EntryTime{seconds, static_cast<std::int32_t>(nanoseconds)};
    }
    // The fields go into the entry only after every check has passed.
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
    FieldWriter out;
    out.U64(data.slot);
    out.U64(data.size);
    return out.Take();
}

std::optional<SlotData> DecodeSlot(std::string_view payload) {
    FieldReader in(payload);
    const std::uint64_t slot = in.U64();
    const std::uint64_t size = in.U64();
    // The slot must lie within the ring, and the size must be 1 to kSlotSize.
    if (!in.Complete() || slot >= kRingSlots || size == 0 || size > kSlotSize) return std::nullopt;
    return SlotData{static_cast<std::uint32_t>(slot), static_cast<std::uint32_t>(size)};
}

std::string EncodeOutcome(EngineOutcome outcome) {
    return std::string(1, static_cast<char>(outcome));
}

std::optional<EngineOutcome> DecodeOutcome(std::string_view payload) {
    // Exactly one byte, no higher than EngineLost.
    if (payload.size() != 1 || static_cast<std::uint8_t>(payload[0]) > kLastOutcome) {
        return std::nullopt;
    }
    return static_cast<EngineOutcome>(payload[0]);
}

}  // namespace tarnwick::wire
