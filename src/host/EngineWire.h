#pragma once
// The frames the job and its engine host exchange over a stream socket pair. A frame is a
// one-byte kind, a four-byte little-endian payload length and the payload. Entry data does not
// travel in frames: the host writes it into the slots of a ring the two share, and a Data frame
// says which slot holds how many bytes; the job hands the slot back with a Credit once it has
// taken the bytes, so the host never writes a slot the job is still reading. The job trusts
// nothing the host sends: a frame longer than kLongestFrame, of an unknown kind or whose
// payload does not decode exactly is a broken host.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Engine.h"

namespace tarnwick::wire {

constexpr std::size_t kFrameHeader = 5;
// An entry's name and link target fit easily below this.
constexpr std::size_t kLongestFrame = 4 * 1024 * 1024;
// The Open request carries the format's headers of every volume, which for an archive of many
// thousand entries outgrow kLongestFrame; the host takes it from the job, which it trusts, up to
// this.
constexpr std::size_t kLongestOpenFrame = 1024 * 1024 * 1024;
// The shared ring: large slots, so that a fast engine costs few wake-ups. One slot: the host
// waits only while the job copies a slot out, and decodes the next while the job's second worker
// writes. 2 and 4 slots measured no faster (tarnwick-bench unpack-rar on 241 MB in one entry,
// from one archive and from a 4-volume set; eight rounds of 11 or 21 runs taking turns, load 3 on
// 2 cores; the median of the rounds' medians, wall and CPU: 0.51 and 0.53 s with one slot, 0.50
// and 0.53 s with two, 0.51 and 0.51 s with four, each count behind in some rounds), nor on many
// small entries, where the wake-ups per entry, not the slots, set the pace.
constexpr std::size_t kRingSlots = 1;
constexpr std::size_t kSlotSize = 256 * 1024;
constexpr std::size_t kRingSize = kRingSlots * kSlotSize;

// Job to host.
enum class Request : std::uint8_t {
    Open = 1,    // the engine's name, memory allowance and source with its headers; no answer
    NextEntry,   // answered by Volume frames, then Entry or Outcome
    StreamData,  // answered by Volume and Data frames, ending with Outcome (Ok: the entry's end)
    Credit,      // the job has taken one slot's bytes; no answer
    Input,       // NeedInput's answer: the next bytes of the stream the engine decodes; empty at
                 // its end. Sent only when asked, so none is ever in flight when a stream starts
    Bytes,       // NeedBytes's answer (EncodeBytes). Sent only when asked
};

// Host to job.
enum class Reply : std::uint8_t {
    Entry = 1,  // NextEntry's answer when the engine said Ok
    Data,       // some bytes of the current entry, in a slot of the ring (EncodeSlot)
    Outcome,    // an EngineOutcome: NextEntry's other answers, or the end of a data stream
    Volume,     // the engine moved to this volume
    NeedInput,  // an engine that decodes a stream from the job wants its next bytes (Input)
    NeedBytes,  // an engine wants bytes of a volume (EncodeByteRequest), answered by Bytes
};

// The most bytes one NeedBytes may ask for.
constexpr std::size_t kLongestByteRequest = kSlotSize;

// The source travels with its volumes' paths (which the engines only name in their answers), their
// sizes and the format's headers, so the host needs neither the file system nor a code-page
// converter; the volumes' bytes it asks for as it reads (NeedBytes).
struct OpenRequest {
    std::string engine;
    std::uint64_t memoryAllowance = 0;  // bytes on top of what the host holds when it starts
    EngineSource source;
    std::vector<std::int64_t> volumeSizes;  // -1: the job could not open the volume
    // The host follows a small file's Entry with its data unasked (DataComesWithEntry), saving
    // the job a request and the host a wake-up per entry. Only for engines whose decoding of an
    // entry the job then passes over costs nothing but the time.
    bool dataWithEntry = false;
};

// Whether, under dataWithEntry, an entry's data follows its Entry: a plain file whose data fits
// one slot. Both ends decide by this alone.
bool DataComesWithEntry(const EngineEntry& entry);

// Writes one frame, whole, to a blocking socket. False when the other side has gone.
bool WriteFrame(int fd, std::uint8_t kind, std::string_view payload);

// Writes two frames in one call, so that the other side, waiting for either, wakes once for both.
struct FrameOut {
    std::uint8_t kind = 0;
    std::string_view payload;
};
bool WriteFramePair(int fd, FrameOut first, FrameOut second);

std::string EncodeOpen(const OpenRequest& open);
std::optional<OpenRequest> DecodeOpen(std::string_view payload);

// A NeedBytes request: up to `length` bytes of volume `volume` from `offset`.
struct ByteRequest {
    std::uint64_t volume = 0;
    std::int64_t offset = 0;
    std::uint32_t length = 0;  // 1 to kLongestByteRequest
};
std::string EncodeByteRequest(ByteRequest request);
std::optional<ByteRequest> DecodeByteRequest(std::string_view payload);

// A Bytes answer: the bytes read (fewer than asked only at the volume's end), or nothing when
// the read failed.
std::string EncodeBytes(std::optional<std::string_view> bytes);
std::optional<std::optional<std::string_view>> DecodeBytes(std::string_view payload,
                                                           std::size_t asked);

std::string EncodeEntry(const EngineEntry& entry);
std::optional<EngineEntry> DecodeEntry(std::string_view payload);

// Where a Data frame's bytes are: a slot below kRingSlots, 1 to kSlotSize bytes.
struct SlotData {
    std::uint32_t slot = 0;
    std::uint32_t size = 0;
};
std::string EncodeSlot(SlotData data);
std::optional<SlotData> DecodeSlot(std::string_view payload);

std::string EncodeOutcome(EngineOutcome outcome);
std::optional<EngineOutcome> DecodeOutcome(std::string_view payload);

}  // namespace tarnwick::wire
