/*
 * Reads one volume over stdio, both in sequence and at given positions. Every open, read or seek
 * failure becomes a thrown DecryptStop carrying the outcome and a message with the volume's file
 * name. PassBytes and SkipToSignature combine these reads with a PlainVolume and the signature
 * search.
 */
#include "rar/crypto/VolumeFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace tarnwick::rarcrypto {
void StopFailed(const std::string& failure) {
    throw DecryptStop{DecryptOutcome::Failed, failure};
}

void StopWrongPassword() {
    throw DecryptStop{DecryptOutcome::WrongPassword, {}};
}

void CheckCancel(const std::atomic<bool>& cancel) {
    if (cancel.load()) throw DecryptStop{DecryptOutcome::Cancelled, {}};
}

VolumeReader::VolumeReader(const std::string& path)
    : name_(std::filesystem::path(path).filename().string()) {
    file_ = std::fopen(path.c_str(), "rb");
    // Throwing here means the destructor never runs with a null file.
    if (file_ == nullptr) StopFailed("cannot open " + name_);
}

VolumeReader::~VolumeReader() {
    std::fclose(file_);
}

void VolumeReader::Read(std::span<std::uint8_t> out) {
    if (ReadSome(out) != out.size()) StopFailed("unexpected end of " + name_);
}

Bytes VolumeReader::Read(std::size_t count) {
    Bytes bytes(count);
    Read(bytes);
    return bytes;
}

std::size_t VolumeReader::ReadSome(std::span<std::uint8_t> out) {
    const std::size_t got = std::fread(out.data(), 1, out.size(), file_);
    // A short read is an error only when the stream reports one. At end of file, the short count
    // is returned.
    if (got < out.size() && std::ferror(file_)) StopFailed("cannot read " + name_);
    return got;
}

void VolumeReader::Seek(std::uint64_t offset) {
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
        StopFailed("cannot read " + name_);
}

std::uint64_t VolumeReader::Position() {
    const off_t position = ftello(file_);
    if (position < 0) StopFailed("cannot read " + name_);
    return static_cast<std::uint64_t>(position);
}

bool VolumeReader::AtEnd() {
    // Reads one byte and pushes it back, so the position is unchanged.
    const int next = std::fgetc(file_);
    if (next == EOF) return true;
    std::ungetc(next, file_);
    return false;
}

std::uint64_t VolumeReader::Remaining() {
    const off_t position = ftello(file_);
    struct stat info {};
    if (position < 0 || fstat(fileno(file_), &info) != 0) StopFailed("cannot read " + name_);
    // Clamped to 0 when the position lies beyond the file's size.
    return info.st_size > position ? static_cast<std::uint64_t>(info.st_size - position) : 0;
}

void PassBytes(std::uint64_t size, VolumeReader& in, PlainVolume& out) {
    const std::uint64_t from = in.Position();
    // The size is checked against what is left before anything is recorded in out.
    if (size > in.Remaining()) StopFailed("unexpected end of " + in.name());
    out.Pass(from, size);
    in.Seek(from + size);
}

bool SkipToSignature(VolumeReader& reader, RarFormat format) {
    const RarSignature signature = reader.FindSignature();
    if (signature.format != format) return false;
    // Seeks from the offset where the signature begins to just past its Size() bytes.
    reader.Seek(static_cast<std::uint64_t>(signature.offset) + signature.Size());
    return true;
}

}  // namespace tarnwick::rarcrypto
