/*
 * Builds the single line a job shows when older files were moved aside. It picks one of three
 * counted texts (all moved to the Trash, all kept beside, or a mix), then appends up to three
 * names, shown relative to the destination, and a count of the rest.
 */
#include "unpack/SetAsideNotice.h"

#include <algorithm>

#include "text/UiText.h"

namespace tarnwick {
namespace {

constexpr std::size_t kNamesShown = 3;

std::string ShownName(const std::string& path, const std::string& destination) {
    const std::string prefix =
        destination.empty() || destination.ends_with('/') ? destination : destination + '/';
    // With an empty prefix, or a path outside the destination, the full path is shown unchanged.
    return !prefix.empty() && path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

}  // namespace

std::string SetAsideNotice(const std::vector<SetAsideFile>& files, const std::string& destination) {
    if (files.empty()) return {};
    const auto inTrash = static_cast<std::size_t>(
        std::count_if(files.begin(), files.end(), [](const auto& file) { return file.inTrash; }));
    const std::size_t beside = files.size() - inTrash;
    const int total = static_cast<int>(files.size());
    std::string text;
    if (beside == 0) {
        text = UiTextCount("SetAside", "%n older file with other content moved to the Trash: ",
                           "%n older files with other content moved to the Trash: ", total);
    } else if (inTrash == 0) {
        text = UiTextCount(
            "SetAside",
            "%n older file with other content kept beside the new ones as \"older copy\": ",
            "%n older files with other content kept beside the new ones as \"older copy\": ",
            total);
    } else {
        // %n is the total, while %1 and %2 give the split; 5 files with 2 in the Trash read "5
        // older files … 2 in the Trash and 3 beside the new ones: ".
        text = FillPlaceholders(UiTextCount("SetAside",
                                            "%n older file with other content set aside, %1 in the "
                                            "Trash and %2 beside the new ones: ",
                                            "%n older files with other content set aside, %1 in "
                                            "the Trash and %2 beside the new ones: ",
                                            total),
                                {std::to_string(inTrash), std::to_string(beside)});
    }
    for (std::size_t i = 0; i < files.size() && i < kNamesShown; ++i) {
        if (i > 0) text += ", ";
        text += ShownName(files[i].originalPath, destination);
    }
    // With 5 files, three names are listed, followed by " and 2 more".
    if (files.size() > kNamesShown)
        text += FillPlaceholders(UiText("SetAside", " and %1 more"),
                                 {std::to_string(files.size() - kNamesShown)});
    return text;
}

}  // namespace tarnwick
