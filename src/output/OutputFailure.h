#pragma once
// How the output layer reports a failure: what it was doing, on which path, and the system's
// error number. Each engine turns it into its own texts (the ZIP adapter into CFileException,
// the RAR driver into its catalogue).

#include <exception>
#include <string>

namespace tarnwick {

enum class OutputStep {
    OpenFolder,   // a folder on the way could not be made or entered (a link in the way: ELOOP)
    CreateFile,   // the temporary file, link or copy could not be made
    WriteFile,    // writing, timing, closing or renaming a file failed
    UnsafeName,   // the stored name climbs above the destination
    EmptyName,    // the stored name names nothing ("", ".", "a/..") or holds a NUL byte
    LinkOutside,  // a symbolic link whose target leaves the destination; detail is the target
    LinkSource,   // a hard link or file copy of a file this job did not write; detail names it
    NoSpace,      // the job cannot fit in the free space; detail gives both sizes
    Oversized,    // the entry's bytes run past the size its header declares; detail gives it
};

struct OutputFailure {
    OutputStep step = OutputStep::CreateFile;
    std::string path;  // the destination joined with the entry's path (ShownName.h shows it)
    int error = 0;     // errno, or 0 when the layer itself refused
    std::string detail;

    // "Cannot create /home/u/a.txt: Permission denied" and the like: the action, the path, then
    // the detail or the system's text for the error.
    std::string Action() const;
    std::string Reason() const;
    std::string Text() const;
    // A failure of the disk as a whole (no space, a quota, a read-only or failing file system):
    // every later entry would meet it too.
    bool DiskWide() const;
};

class OutputError : public std::exception {
public:
    explicit OutputError(OutputFailure failure);
    const OutputFailure& Failure() const { return m_failure; }
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    OutputFailure m_failure;
    std::string m_text;
};

[[noreturn]] void RaiseOutputError(OutputStep step, const std::string& path, int error,
                                   std::string detail = {});

}  // namespace tarnwick
