#include "unpack/SetAsideNotice.h"

#include <algorithm>

namespace tarnwick {
namespace {

constexpr std::size_t kNamesShown = 3;

std::string Count(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " older file" : " older files");
}

std::string ShownName(const std::string& path, const std::string& destination) {
    const std::string prefix =
        destination.empty() || destination.ends_with('/') ? destination : destination + '/';
    return !prefix.empty() && path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

}  // namespace

std::string SetAsideNotice(const std::vector<SetAsideFile>& files, const std::string& destination) {
    if (files.empty()) return {};
    const auto inTrash = static_cast<std::size_t>(
        std::count_if(files.begin(), files.end(), [](const auto& file) { return file.inTrash; }));
    const std::size_t beside = files.size() - inTrash;
    std::string text;
    if (beside == 0) {
        text = Count(inTrash) + " with other content moved to the Trash: ";
    } else if (inTrash == 0) {
        text = Count(beside) + " with other content kept beside the new ones as \"older copy\": ";
    } else {
        text = Count(files.size()) + " with other content set aside, " + std::to_string(inTrash) +
               " in the Trash and " + std::to_string(beside) + " beside the new ones: ";
    }
    for (std::size_t i = 0; i < files.size() && i < kNamesShown; ++i) {
        if (i > 0) text += ", ";
        text += ShownName(files[i].originalPath, destination);
    }
    if (files.size() > kNamesShown)
        text += " and " + std::to_string(files.size() - kNamesShown) + " more";
    return text;
}

}  // namespace tarnwick
