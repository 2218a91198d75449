#pragma once
// One extracted file on its way to disk. Its data goes to a fresh temporary file beside the
// target, which replaces the target only at Commit. Destroyed without Commit, it removes the
// temporary file and leaves the target as it was.

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "zip/DestinationFolders.h"

namespace tarnwick {

class PartFile {
public:
    // `components` are the folders and file name below the destination (see EntryPath.h);
    // `permissions` are the file's rwx bits, before the umask.
    PartFile(DestinationFolders& folders, const std::vector<std::string>& components,
             mode_t permissions);
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile();

    void Write(const char* data, std::size_t size);

    // Sets the modification time, closes the data and renames it over the target.
    void Commit(std::time_t modified);

private:
    void CreatePart(mode_t permissions);

    std::string m_targetPath;
    std::string m_fileName;
    std::string m_partName;
    int m_folder;  // owned by DestinationFolders
    int m_file = -1;
};

}  // namespace tarnwick
