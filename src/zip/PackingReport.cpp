/*
 * Builds the job's closing lines from the names gathered while packing. It keeps at most
 * kNamesShown names of each kind and only a count of the rest.
 */
#include "zip/PackingReport.h"
#include "text/UiText.h"

namespace tarnwick {
namespace {

constexpr std::size_t kNamesShown = 10;

}  // namespace

void PackingReport::Names::Add(const std::string& name) {
    // The count grows for every name, kept or not, so Joined can say how many were not shown.
    if (shown.size() < kNamesShown) shown.push_back(name);
    ++count;
}

std::string PackingReport::Names::Joined() const {
    std::string joined;
    for (const std::string& name : shown) {
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    // With 12 names added, the first 10 are joined by ", " and " and 2 more" follows.
    if (count > shown.size()) {
        joined += FillPlaceholders(UiText("PackingReport", " and %1 more"),
                                   {std::to_string(count - shown.size())});
    }
    return joined;
}

std::vector<std::string> PackingReport::Lines() const {
    std::vector<std::string> lines;
    // Lines come in a fixed order: left-out items, then changed files, then the file set aside.
    if (m_leftOut.count > 0) {
        lines.push_back(FillPlaceholders(
            UiText("PackingReport",
                   "Left out of the Zip file, being neither a file, a folder nor a link: %1"),
            {m_leftOut.Joined()}));
    }
    if (m_changed.count > 0) {
        lines.push_back(FillPlaceholders(
            UiText(
                "PackingReport",
                "Changed while being packed, so the Zip file may not hold its latest content: %1"),
            {m_changed.Joined()}));
    }
    if (m_setAside) {
        // A file moved to the Trash has no new path to name; otherwise both the old and the new
        // path are shown.
        lines.push_back(
            m_setAside->inTrash
                ? FillPlaceholders(
                      UiText("PackingReport", "The older file %1 was moved to the Trash"),
                      {m_setAside->originalPath})
                : FillPlaceholders(UiText("PackingReport", "The older file %1 was kept as %2"),
                                   {m_setAside->originalPath, m_setAside->newPath}));
    }
    return lines;
}

}  // namespace tarnwick
