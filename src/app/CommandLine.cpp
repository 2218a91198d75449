/*
 * Reads the program's argument list, where entry 0 is the program's name, into what it asks for.
 * --help and --version yield text to print, and --create-zip without a path yields a usage error.
 * --create-zip with a path yields the path to pack; otherwise every argument is collected in order
 * into CCustomCommandLineInfo. Each function reads the raw list independently of the others.
 * Relative paths are made absolute through one helper against the folder the caller passes, not
 * the process's working directory.
 */
#include "app/CommandLine.h"

#include <QDir>

namespace tarnwick {

namespace {

// TARNWICK_VERSION is a string literal, joined to the text around it at compile time.
const QString kVersionLine = QStringLiteral("Tarnwick " TARNWICK_VERSION "\n");

const QString kUsage = QStringLiteral(
    "Usage: tarnwick [ARCHIVE]\n"
    "       tarnwick --create-zip PATH\n"
    "\n"
    "Without ARCHIVE, opens the main window: unpack a ZIP or RAR archive, pack a file or a\n"
    "folder into a new ZIP archive. With ARCHIVE (a .zip or .rar file), unpacks it into the\n"
    "folder that holds it and ends; further arguments are ignored.\n"
    "\n"
    "  --create-zip PATH  pack the file or folder PATH into a new ZIP archive beside it and end\n"
    "  --help             print this help and exit\n"
    "  --version          print the version and exit\n"
    "\n"
    "See tarnwick(1) for the settings file and the exit status.\n");

const QString kCreateZipOption = QStringLiteral("--create-zip");

// An empty path stays empty rather than turning into currentFolder. cleanPath folds ".." away:
// "a/../b.zip" against "/data" gives "/data/b.zip".
QString AbsolutePath(QString path, const QString& currentFolder) {
    if (!path.isEmpty() && QDir::isRelativePath(path)) {
        path = QDir::cleanPath(QDir(currentFolder).absoluteFilePath(path));
    }
    return path;
}

}  // namespace

void CCustomCommandLineInfo::ParseParam(const QString& param, bool /*isFlag*/, bool /*isLast*/) {
    m_arrArgs.append(param);
}

void ParseCommandLine(const QStringList& arguments, const QString& currentFolder,
                      CCustomCommandLineInfo& info) {
    // Starts at 1 to skip the program's name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString text = arguments[i];
        const bool isFlag = text.startsWith('-');
        // Only one leading character is removed; isFlag keeps the fact that it was there.
        if (isFlag) text.remove(0, 1);
        info.ParseParam(AbsolutePath(text, currentFolder), isFlag, i == arguments.size() - 1);
    }
}

std::optional<QString> InformationTextFor(const QStringList& arguments) {
    if (arguments.size() < 2) return std::nullopt;
    // Only the first argument is compared, and exactly, so "--help" in a later position prints
    // nothing here.
    if (arguments[1] == QLatin1String("--help")) return kUsage;
    if (arguments[1] == QLatin1String("--version")) return kVersionLine;
    return std::nullopt;
}

std::optional<QString> UsageErrorFor(const QStringList& arguments) {
    const bool createZip = arguments.size() >= 2 && arguments[1] == kCreateZipOption;
    // Size 2 means nothing follows the option; an empty string after it is refused the same way.
    if (createZip && (arguments.size() == 2 || arguments[2].isEmpty())) {
        return QStringLiteral(
            "tarnwick: --create-zip needs the path of a file or a folder "
            "(\"tarnwick --help\" prints the usage)\n");
    }
    return std::nullopt;
}

std::optional<QString> CreateZipPathFor(const QStringList& arguments,
                                        const QString& currentFolder) {
    // At least three entries are needed: the program's name, the option and the path.
    if (arguments.size() < 3 || arguments[1] != kCreateZipOption) return std::nullopt;
    return AbsolutePath(arguments[2], currentFolder);
}

}  // namespace tarnwick
