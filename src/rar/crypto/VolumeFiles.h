#pragma once
// Reading an encrypted volume to lay out its plain form, for the two format rewriters. Every
// failure throws DecryptStop, which the entry point turns into its result.

#include "rar/crypto/PlainVolume.h"
#include "rar/crypto/RarDecryptor.h"
#include "rar/format/ByteCodec.h"
#include "rar/format/RarSignature.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace tarnwick::rarcrypto {

struct DecryptStop {
    DecryptOutcome outcome;
    std::string failure;
};
[[noreturn]] void StopFailed(const std::string& failure);
[[noreturn]] void StopWrongPassword();

class VolumeReader {
public:
    explicit VolumeReader(const std::string& path);
    ~VolumeReader();
    VolumeReader(const VolumeReader&) = delete;
    VolumeReader& operator=(const VolumeReader&) = delete;

    // Reads exactly out.size() bytes, or stops with "unexpected end".
    void Read(std::span<std::uint8_t> out);
    Bytes Read(std::size_t count);
    // Reads up to out.size() bytes; returns how many (fewer only at the end of the file).
    std::size_t ReadSome(std::span<std::uint8_t> out);
    void Seek(std::uint64_t offset);
    std::uint64_t Position();
    bool AtEnd();
    // Bytes left between the read position and the end of the volume.
    std::uint64_t Remaining();
    const std::string& name() const { return name_; }
    // Where the archive starts in the volume, as FindRarSignature says; moves the read position.
    RarSignature FindSignature() { return FindRarSignature(file_); }

private:
    std::FILE* file_ = nullptr;
    std::string name_;
};

// Leaves the reader just past the volume's signature, which must be of the format given; false
// when it has none of that format (the signature search is the header reader's).
bool SkipToSignature(VolumeReader& reader, RarFormat format);

// Lays out the next size bytes of in as passing unchanged into out, and moves past them.
void PassBytes(std::uint64_t size, VolumeReader& in, PlainVolume& out);

// Stops with Cancelled when the flag is set.
void CheckCancel(const std::atomic<bool>& cancel);

// The size of the pieces data is copied and decrypted in.
inline constexpr std::size_t kChunk = 1 << 16;

}  // namespace tarnwick::rarcrypto
