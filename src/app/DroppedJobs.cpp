/*
 * Turns dropped URLs into unpack or pack jobs. The archive test combines the file's extension with
 * whether the path is a directory.
 */
#include "app/DroppedJobs.h"

#include <QDir>
#include <QFileInfo>

#include "jobs/PathRules.h"

namespace tarnwick {

std::vector<DroppedJob> JobsForDrop(const QList<QUrl>& urls) {
    std::vector<DroppedJob> jobs;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        const QFileInfo info(path);
        if (!info.exists()) continue;
        const std::string ext = ExtensionOf(path.toStdString());
        // A folder named like an archive, such as "x.zip", is still packed.
        const bool archive = !info.isDir() && (ext == "zip" || ext == "rar");
        jobs.push_back({path, !archive});
    }
    return jobs;
}

}  // namespace tarnwick
