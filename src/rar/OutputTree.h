#pragma once
// Writes an archive's entries under one destination folder and nowhere else. Stored names that
// are absolute or climb out with ".." are refused; folders are entered one at a time without
// following any symbolic link, not even one this job made; a file is written under a temporary
// name beside its target and renamed over it only when complete; links are made only when their
// target stays inside the destination.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tarnwick {

// The stored name as a clean relative path ("a/b/c"), or nothing when it would leave the
// destination. Empty and "." components are dropped.
std::optional<std::string> SafeRelativePath(std::string_view stored);

// True when a link stored at linkPath (relative) pointing at target stays inside the tree.
bool LinkStaysInside(const std::string& linkPath, std::string_view target);

class OutputTree {
public:
    explicit OutputTree(std::string destination);

    // The full path an entry with this relative path gets.
    std::string FullPath(const std::string& relative) const;

    // A file being written. Destroying it before Commit removes what was written.
    class PendingFile {
    public:
        PendingFile(int folder, int fd, std::string name, std::string temporary,
                    std::string tempPath);
        ~PendingFile();
        PendingFile(const PendingFile&) = delete;
        PendingFile& operator=(const PendingFile&) = delete;

        bool Write(const char* data, std::size_t size);
        bool Commit();  // renames the temporary over the target
        const std::string& TemporaryPath() const { return m_tempPath; }

    private:
        int m_folder;
        int m_fd;
        std::string m_name;
        std::string m_temporary;
        std::string m_tempPath;
        bool m_committed = false;
    };

    // Each returns false when the entry could not be made; nothing is left behind then.
    bool MakeFolder(const std::string& relative);
    std::unique_ptr<PendingFile> BeginFile(const std::string& relative);
    bool MakeSymlink(const std::string& relative, const std::string& target);
    // A hard link is made only to a file this tree wrote.
    bool MakeHardlink(const std::string& relative, const std::string& targetRelative);

    void NoteWritten(const std::string& relative) { m_written.insert(relative); }

private:
    // Opens the folder holding relative (creating the missing ones), or returns -1.
    int OpenParent(const std::string& relative, bool create) const;

    std::string m_destination;
    std::set<std::string> m_written;
};

}  // namespace tarnwick
