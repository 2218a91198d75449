#pragma once
// What becomes of a file that is already where an entry goes: an identical one is replaced, one
// whose content differs is moved out of the way first (output/Trash.h), so nothing a person had
// is lost. (Files the run itself wrote never come here: the writer replaces them.) Safe to use
// from several threads.

#include <mutex>
#include <string>
#include <vector>

#include "output/Trash.h"

namespace tarnwick {

class OlderFiles {
public:
    explicit OlderFiles(TrashSettings trash) : m_trash(std::move(trash)) {}

    // The writer's MakeWay (output/PendingFile.h). Raises OutputError when the older file
    // cannot be moved: the new one then does not take its place.
    void MakeWay(int folder, const std::string& name, const std::string& fullPath, int newFile);
    // The files moved out of the way so far, in order.
    std::vector<SetAsideFile> SetAside() const;

private:
    TrashSettings m_trash;
    mutable std::mutex m_mutex;  // guards the files set aside
    std::vector<SetAsideFile> m_setAside;
};

}  // namespace tarnwick
