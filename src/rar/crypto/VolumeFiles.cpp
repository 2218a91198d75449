#include "rar/crypto/VolumeFiles.h"

#include <fcntl.h>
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
    if (got < out.size() && std::ferror(file_)) StopFailed("cannot read " + name_);
    return got;
}

void VolumeReader::Seek(std::uint64_t offset) {
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
        StopFailed("cannot read " + name_);
}

bool VolumeReader::AtEnd() {
    const int next = std::fgetc(file_);
    if (next == EOF) return true;
    std::ungetc(next, file_);
    return false;
}

std::uint64_t VolumeReader::Remaining() {
    const off_t position = ftello(file_);
    struct stat info {};
    if (position < 0 || fstat(fileno(file_), &info) != 0) StopFailed("cannot read " + name_);
    return info.st_size > position ? static_cast<std::uint64_t>(info.st_size - position) : 0;
}

VolumeWriter::VolumeWriter(const std::string& path, const CopyProgress* progress)
    : progress_(progress) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0) file_ = ::fdopen(descriptor, "wb");
    if (file_ == nullptr) {
        if (descriptor >= 0) ::close(descriptor);
        StopFailed("cannot create the temporary copy");
    }
}

VolumeWriter::~VolumeWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

void VolumeWriter::Write(std::span<const std::uint8_t> data) {
    WriteHere(data);
    if (progress_ && *progress_ && !data.empty()) {
        (*progress_)(static_cast<std::int64_t>(data.size()));
    }
}

void VolumeWriter::WriteHere(std::span<const std::uint8_t> data) {
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), file_) != data.size()) {
        StopFailed("cannot write the temporary copy");
    }
}

std::uint64_t VolumeWriter::Position() {
    const off_t position = ftello(file_);
    if (position < 0) StopFailed("cannot write the temporary copy");
    return static_cast<std::uint64_t>(position);
}

void VolumeWriter::Patch(std::uint64_t offset, std::span<const std::uint8_t> data) {
    const std::uint64_t end = Position();
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
        StopFailed("cannot write the temporary copy");
    }
    WriteHere(data);
    if (fseeko(file_, static_cast<off_t>(end), SEEK_SET) != 0) {
        StopFailed("cannot write the temporary copy");
    }
}

void VolumeWriter::Close() {
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) StopFailed("cannot write the temporary copy");
}

void CopyBytes(std::uint64_t size, VolumeReader& in, VolumeWriter& out,
               const std::atomic<bool>& cancel) {
    Bytes chunk;
    for (std::uint64_t left = size; left > 0;) {
        CheckCancel(cancel);
        chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk)));
        in.Read(chunk);
        out.Write(chunk);
        left -= chunk.size();
    }
}

bool SkipToSignature(VolumeReader& reader, RarFormat format) {
    const RarSignature signature = reader.FindSignature();
    if (signature.format != format) return false;
    reader.Seek(static_cast<std::uint64_t>(signature.offset) + signature.Size());
    return true;
}

}  // namespace tarnwick::rarcrypto
