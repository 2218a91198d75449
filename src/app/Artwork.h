#pragma once
// The program's artwork (res/tarnwick.qrc) and its emblem, the icon of every window.

#include <QIcon>
#include <QImage>
#include <future>
#include <vector>

// Makes the artwork, built into a static library, readable as resources (":/tarnwick/...");
// call before reading any of it. Outside the namespace, as Q_INIT_RESOURCE requires.
void InitTarnwickArtwork();

namespace tarnwick {

// The emblem at every size it was drawn in (16 to 256 pixels), decoded on a thread of its own
// from construction on, so that decoding its six PNG files overlaps making the first window.
class ProgramIconReading {
public:
    ProgramIconReading();

    // Waits for the drawings the first time; call on the GUI thread, where pixmaps are made.
    QIcon Icon();

private:
    std::future<std::vector<QImage>> m_drawings;
    QIcon m_icon;
};

}  // namespace tarnwick
