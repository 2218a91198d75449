#include "zip/PackingReport.h"

namespace tarnwick {
namespace {

constexpr std::size_t kNamesShown = 10;

}  // namespace

void PackingReport::Names::Add(const std::string& name) {
    if (shown.size() < kNamesShown) shown.push_back(name);
    ++count;
}

std::string PackingReport::Names::Joined() const {
    std::string joined;
    for (const std::string& name : shown) {
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    if (count > shown.size()) joined += " and " + std::to_string(count - shown.size()) + " more";
    return joined;
}

std::vector<std::string> PackingReport::Lines() const {
    std::vector<std::string> lines;
    if (m_leftOut.count > 0) {
        lines.push_back("Left out of the Zip file, being neither a file, a folder nor a link: " +
                        m_leftOut.Joined());
    }
    if (m_changed.count > 0) {
        lines.push_back(
            "Changed while being packed, so the Zip file may not hold its latest content: " +
            m_changed.Joined());
    }
    if (m_setAside) {
        const std::string older = "The older file " + m_setAside->originalPath;
        lines.push_back(m_setAside->inTrash ? older + " was moved to the Trash"
                                            : older + " was kept as " + m_setAside->newPath);
    }
    return lines;
}

}  // namespace tarnwick
