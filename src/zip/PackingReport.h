#pragma once
// What a packing run did not keep as the folder held it (items left out, files that changed
// while they were read) and the older file it set aside to take its archive's name. It becomes
// the job's closing lines; a folder of many such items costs a few names, not one record each.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "output/Trash.h"

namespace tarnwick {

class PackingReport {
public:
    // Names as stored in the archive.
    void LeftOut(const std::string& name) { m_leftOut.Add(name); }
    void Changed(const std::string& name) { m_changed.Add(name); }
    void SetAside(const SetAsideFile& older) { m_setAside = older; }

    // One line per kind of event, none when nothing happened.
    std::vector<std::string> Lines() const;

private:
    // The first few names of a kind, and how many there were in all.
    struct Names {
        void Add(const std::string& name);
        std::string Joined() const;
        std::vector<std::string> shown;
        std::size_t count = 0;
    };

    Names m_leftOut;
    Names m_changed;
    std::optional<SetAsideFile> m_setAside;
};

}  // namespace tarnwick
