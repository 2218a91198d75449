#pragma once
// One file on its way to disk. Its data goes to an unnamed file in the target's folder
// (O_TMPFILE), or where the file system has none, to a temporary name of fixed length beside the
// target, so a long stored name never makes it too long; an older file of the target's name
// stays untouched until Commit has let it be moved out of the way and gives the finished file
// the name: a link where the name is free, else a rename over it. Destroyed without Commit (a
// failure, a cancel), it removes the file and nothing else. One thread at a time.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "output/EntryAttributes.h"
#include "output/FolderCache.h"
#include "output/WrittenFiles.h"

namespace tarnwick {

// Called just before a finished file or link takes the name `name` in the open `folder` (shown
// as `fullPath`) when something may have that name: it may move what is there out of the way.
// `newFile` is the finished file, open for reading, or -1 for a link. Raises OutputError to keep
// the new file from its place.
using MakeWay = std::function<void(int folder, const std::string& name, const std::string& fullPath,
                                   int newFile)>;

class PendingFile {
public:
    // Created by DiskWriter::BeginFile. The finished file is noted in `written`; `makeWay` (may
    // be empty) runs when its name is taken, before the rename into place.
    PendingFile(FolderHandle folder, std::string name, std::string targetPath,
                const EntryAttributes& attributes, WrittenFiles& written, MakeWay makeWay);
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    // Raises OutputError (WriteFile) naming the target.
    void Write(const char* data, std::size_t size);
    // Gives the file the bytes of `source` (an open regular file): a clone where the file system
    // shares blocks between files, else a copy. Returns the bytes it holds.
    std::int64_t CopyFrom(int source);
    // Sets the modification time, lets the target's name be made free, gives the file the
    // target's name and closes it.
    void Commit();

private:
    // Links the unnamed file into its folder as `name`; false with errno set when it cannot.
    bool LinkAs(const std::string& name) const;

    FolderHandle m_folder;
    std::string m_name;
    std::string m_targetPath;
    std::string m_temporary;  // empty while the file has no name
    EntryAttributes m_attributes;
    WrittenFiles& m_written;
    MakeWay m_makeWay;
    int m_file = -1;
};

// A fresh name of fixed length for a file or link being made, unlikely to meet another.
std::string TemporaryName();
// True when files may be written unnamed and named when complete.
bool CanNameUnnamedFiles();

}  // namespace tarnwick
