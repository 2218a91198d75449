#pragma once
// One file on its way to disk. Its data goes to a temporary name of fixed length beside the
// target, so a long stored name never makes it too long; an older file of the target's name
// stays untouched until Commit renames the finished file over it. Destroyed without Commit
// (a failure, a cancel), it removes the temporary file and nothing else. One thread at a time.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "output/EntryAttributes.h"
#include "output/FolderCache.h"

namespace tarnwick {

class PendingFile {
public:
    // Created by DiskWriter::BeginFile. `committed` runs once the target has its data.
    PendingFile(FolderHandle folder, std::string name, std::string targetPath,
                const EntryAttributes& attributes, std::function<void()> committed);
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    // Raises OutputError (WriteFile) naming the target.
    void Write(const char* data, std::size_t size);
    // Gives the file the bytes of `source` (an open regular file): a clone where the file system
    // shares blocks between files, else a copy. Returns the bytes it holds.
    std::int64_t CopyFrom(int source);
    // Sets the modification time, closes the file and renames it over the target.
    void Commit();

    // Where the data is while it is written: what a cancel's clean-up may remove.
    const std::string& TemporaryPath() const { return m_temporaryPath; }

private:
    FolderHandle m_folder;
    std::string m_name;
    std::string m_targetPath;
    std::string m_temporary;
    std::string m_temporaryPath;
    EntryAttributes m_attributes;
    std::function<void()> m_committed;
    int m_file = -1;
};

// A fresh name of fixed length for a file or link being made, unlikely to meet another.
std::string TemporaryName();

}  // namespace tarnwick
