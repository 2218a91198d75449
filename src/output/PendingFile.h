#pragma once
// One file on its way to disk. Its data goes to an unnamed file in the target's folder
// (O_TMPFILE), or where the file system has none, to a temporary name of fixed length beside the
// target, so a long stored name never makes it too long. Commit gives the finished file its name
// by a call that fails when the name is taken (TakeName.h); whatever holds the name is first
// moved out of the way, so nothing is ever replaced. Destroyed without Commit (a failure, a
// cancel), it removes the file and nothing else. One thread at a time.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "output/EntryAttributes.h"
#include "output/FolderCache.h"
#include "output/WrittenFiles.h"

namespace tarnwick {

// Called when a finished file or link cannot take the name `name` in the open `folder` (shown
// as `fullPath`) because something holds it: moves what is there out of the way, so the name is
// free when it returns, or raises OutputError to keep the new one from its place. `newFile` is
// the finished file, open for reading, or -1 for a symbolic link; `written` knows the files this
// writer wrote, which need not be kept.
using MakeWay = std::function<void(int folder, const std::string& name, const std::string& fullPath,
                                   int newFile, const WrittenFiles& written)>;

class PendingFile {
public:
    // Created by DiskWriter::BeginFile. The finished file is noted in `written`; `makeWay` runs
    // while its name is taken.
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
    // Sets the modification time, gives the file the target's name once it is free and closes
    // it.
    void Commit();

private:
    // Gives the file the target's name unless the name is taken; false with errno set when it
    // cannot.
    bool TakeTargetName();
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

// True when files may be written unnamed and named when complete.
bool CanNameUnnamedFiles();

}  // namespace tarnwick
