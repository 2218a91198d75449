#pragma once
// The command line: every argument after the program's name, in order. Only the first one is
// used, as the path of an archive to unpack at once, unless it asks for help or the version.

#include <QString>
#include <QStringList>
#include <optional>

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

// The text to print instead of opening a window: the usage when the first argument (after the
// program's name) is exactly "--help", the version line "Tarnwick 2.0" when it is exactly
// "--version". Nothing for any other command line, which ParseCommandLine takes as before.
std::optional<QString> InformationTextFor(const QStringList& arguments);

}  // namespace tarnwick
