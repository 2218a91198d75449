#include "app/Artwork.h"

#include <QPixmap>
#include <QString>

void InitTarnwickArtwork() {
    Q_INIT_RESOURCE(tarnwick);
}

namespace tarnwick {
namespace {

// QImage is safe to decode on any thread; only QPixmap belongs to the GUI thread.
std::vector<QImage> ReadEmblemDrawings() {
    std::vector<QImage> drawings;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        drawings.emplace_back(QStringLiteral(":/tarnwick/emblem-%1.png").arg(size));
    }
    return drawings;
}

}  // namespace

ProgramIconReading::ProgramIconReading() {
    InitTarnwickArtwork();
    m_drawings = std::async(std::launch::async, ReadEmblemDrawings);
}

QIcon ProgramIconReading::Icon() {
    if (m_drawings.valid()) {
        for (const QImage& drawing : m_drawings.get()) {
            m_icon.addPixmap(QPixmap::fromImage(drawing));
        }
    }
    return m_icon;
}

}  // namespace tarnwick
