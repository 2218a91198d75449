#pragma once
// The command line: every argument after the program's name, in order. Only the first one is
// used, as the path of an archive to unpack at once.

#include <QString>
#include <QStringList>

namespace tarnwick {

class CCustomCommandLineInfo {
public:
    virtual ~CCustomCommandLineInfo() = default;
    // Called once per argument; the flag and last-argument indications are not used.
    virtual void ParseParam(const QString& param, bool isFlag, bool isLast);

    QStringList m_arrArgs;
};

// Splits off the program's name and hands each argument to ParseParam. A leading '-' is dropped
// (a POSIX absolute path starts with '/', so only '-' marks a flag); a relative path is made
// absolute against currentFolder.
void ParseCommandLine(const QStringList& arguments, const QString& currentFolder,
                      CCustomCommandLineInfo& info);

}  // namespace tarnwick
