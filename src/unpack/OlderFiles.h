#pragma once
// What becomes of whatever is already where an entry goes: it is moved out of the way
// (output/Trash.h) before the new one takes the name, so nothing a person had is lost, whatever
// it is (a file, a link, a FIFO, a socket, a device node). It is moved first and looked at after,
// so what is looked at is what was moved, even while another program changes the name: a
// regular file with the new one's bytes, or one this run wrote (an archive may hold a name
// twice), is then removed again; anything else stays set aside. Safe to use from several
// threads.

#include <mutex>
#include <string>
#include <vector>

#include "output/Trash.h"
#include "output/WrittenFiles.h"

namespace tarnwick {

class OlderFiles {
public:
    explicit OlderFiles(TrashSettings trash) : m_trash(std::move(trash)) {}

    // The writer's MakeWay (output/PendingFile.h). Raises OutputError when what is there cannot
    // be moved: the new one then does not take its place.
    void MakeWay(int folder, const std::string& name, const std::string& fullPath, int newFile,
                 const WrittenFiles& written);
    // What was moved out of the way and kept so far, in order.
    std::vector<SetAsideFile> SetAside() const;

private:
    TrashSettings m_trash;
    mutable std::mutex m_mutex;  // guards the files set aside
    std::vector<SetAsideFile> m_setAside;
};

}  // namespace tarnwick
