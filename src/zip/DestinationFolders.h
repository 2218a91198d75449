#pragma once
// Opens the folders below an extraction's destination one component at a time, making missing
// ones and never entering a symbolic link. The most recent folder stays open, since an archive
// usually lists a folder's files together.

#include <string>
#include <vector>

namespace tarnwick {

class DestinationFolders {
public:
    explicit DestinationFolders(std::string destination) : m_destination(std::move(destination)) {}
    DestinationFolders(const DestinationFolders&) = delete;
    DestinationFolders& operator=(const DestinationFolders&) = delete;
    ~DestinationFolders();

    const std::string& Destination() const { return m_destination; }

    // The folder that holds the last of `components` (see EntryPath.h), as a descriptor owned by
    // this object and valid until the next call. Raises CFileException when a component cannot
    // be made or opened, or is a symbolic link.
    int FolderOf(const std::vector<std::string>& components);

private:
    std::string m_destination;
    std::vector<std::string> m_openPath;  // components of the folder held open
    int m_openFolder = -1;
};

}  // namespace tarnwick
