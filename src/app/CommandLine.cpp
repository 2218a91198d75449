#include "app/CommandLine.h"

#include <QDir>

namespace tarnwick {

void CCustomCommandLineInfo::ParseParam(const QString& param, bool /*isFlag*/, bool /*isLast*/) {
    m_arrArgs.append(param);
}

void ParseCommandLine(const QStringList& arguments, const QString& currentFolder,
                      CCustomCommandLineInfo& info) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString text = arguments[i];
        const bool isFlag = text.startsWith('-');
        if (isFlag) text.remove(0, 1);
        if (!text.isEmpty() && QDir::isRelativePath(text)) {
            text = QDir::cleanPath(QDir(currentFolder).absoluteFilePath(text));
        }
        info.ParseParam(text, isFlag, i == arguments.size() - 1);
    }
}

}  // namespace tarnwick
