#include "app/GraphicalSession.h"

#include <unistd.h>
#include <QList>
#include <cstdio>

namespace tarnwick {

const char* const kNoDisplayLine =
    "tarnwick: needs a graphical session, and no display could be opened "
    "(\"tarnwick --help\" prints the usage without one)\n";

namespace {

// The context's strings are Qt's literals, valid for the whole run.
struct HeldMessage {
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

// Messages logged while the platform opens, held until it is known whether it did.
QList<HeldMessage>& HeldMessages() {
    static QList<HeldMessage> messages;
    return messages;
}

void HoldOrGiveUp(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // Qt is about to abort: no platform plugin could be opened.
        std::fputs(kNoDisplayLine, stderr);
        _exit(1);
    }
    HeldMessages().append(
        {type, context.file, context.line, context.function, context.category, text});
}

}  // namespace

std::unique_ptr<QApplication> OpenApplicationOrExit(int& argc, char** argv) {
    const QtMessageHandler previous = qInstallMessageHandler(HoldOrGiveUp);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const HeldMessage& message : HeldMessages()) {
        const QMessageLogContext context(message.file, message.line, message.function,
                                         message.category);
        qt_message_output(message.type, context, message.text);
    }
    HeldMessages().clear();
    return application;
}

}  // namespace tarnwick
