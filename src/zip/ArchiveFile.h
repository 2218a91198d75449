#pragma once
// An archive open for reading at any offset: the central directory, local headers and entry
// data are all read through one descriptor, with pread, so readers never share a file position;
// small reads come from a window read ahead.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwick {

class ArchiveFile {
public:
    // Raises CFileException ("Cannot open") when the file cannot be opened.
    explicit ArchiveFile(const std::string& path);
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;
    ~ArchiveFile();

    const std::string& Path() const { return m_path; }
    std::uint64_t Size() const { return m_size; }

    // Up to `size` bytes at `offset` into `buffer`; fewer only past the end of the file. Raises
    // CFileException ("Cannot read").
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const;
    // The same, as a string.
    std::string Read(std::uint64_t offset, std::size_t size) const;

private:
    std::size_t ReadDirect(std::uint64_t offset, char* buffer, std::size_t size) const;

    std::string m_path;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    mutable std::mutex m_windowMutex;  // guards the bytes read ahead
    mutable std::vector<char> m_window;
    mutable std::uint64_t m_windowAt = 0;
};

}  // namespace tarnwick
