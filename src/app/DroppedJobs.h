#pragma once
// What a drop on the main window asks for, in the terms of its buttons.

#include <QList>
#include <QString>
#include <QUrl>
#include <vector>

namespace tarnwick {

struct DroppedJob {
    QString path;
    bool createZip = false;  // pack the path, as "Create ZIP"; else unpack it, as "Unpack"
};

// One job per dropped local file or folder, in the order dropped: a file whose extension is
// "zip" or "rar" (in any case) is unpacked, as after the archive chooser; any other file, and a
// folder, is packed, as after the file or folder chooser. URLs that name no existing local file
// or folder (a web address, a file removed since) give no job.
std::vector<DroppedJob> JobsForDrop(const QList<QUrl>& urls);

}  // namespace tarnwick
