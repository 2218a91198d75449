#include "unpack/WriterPool.h"

#include <string_view>

namespace tarnwick {
namespace {

std::size_t HashOf(std::string_view name) {
    return std::hash<std::string_view>{}(name);
}

// The hashes of the folders a relative path leads through: "a", "a/b" for "a/b/c.txt".
std::vector<std::size_t> FolderHashes(std::string_view relative) {
    std::vector<std::size_t> folders;
    for (std::size_t slash = relative.find('/'); slash != std::string_view::npos;
         slash = relative.find('/', slash + 1)) {
        folders.push_back(HashOf(relative.substr(0, slash)));
    }
    return folders;
}

}  // namespace

WriterPool::WriterPool(DiskWriter& writer, int lanes,
                       std::function<bool(const OutputFailure&)> endsTheRun) {
    for (int lane = 0; lane < lanes; ++lane) {
        m_lanes.push_back(std::make_unique<WriterLane>(writer, endsTheRun, m_endedAt));
    }
}

void WriterPool::Begin(const SourceEntry& entry, const OutputPath& path,
                       const EntryAttributes& attributes) {
    OpenNames names{HashOf(path.relative), FolderHashes(path.relative)};
    if (ClashesWithOpenFiles(names)) WaitForEveryLane();
    m_lane = m_lanes[names.file % m_lanes.size()].get();
    m_openFiles.insert(names.file);
    m_openFolders.insert(names.folders.begin(), names.folders.end());
    m_open.emplace(m_handedOver, std::move(names));
    m_lane->Begin(m_handedOver++, entry, path, attributes);
}

// Buffers go back to the lane that wrote them; the next piece may be for the other lane's file.
Piece WriterPool::SpareBuffer() {
    for (const auto& lane : m_lanes) {
        if (Piece buffer = lane->SpareBuffer(); buffer.capacity() > 0) return buffer;
    }
    return {};
}

bool WriterPool::ClashesWithOpenFiles(const OpenNames& names) const {
    if (m_openFolders.contains(names.file)) return true;
    for (const std::size_t folder : names.folders) {
        if (m_openFiles.contains(folder)) return true;
    }
    return false;
}

void WriterPool::WaitForEveryLane() {
    for (const auto& lane : m_lanes) lane->Flush();  // every lane at work before any wait
    for (const auto& lane : m_lanes) {
        for (auto& done : lane->TakeDone(true)) Keep(std::move(done));
    }
}

// A report to tell in its turn; its file's names are no longer open.
void WriterPool::Keep(Done done) {
    if (const auto open = m_open.find(done.order); open != m_open.end()) {
        m_openFiles.erase(m_openFiles.find(open->second.file));
        for (const std::size_t folder : open->second.folders) {
            m_openFolders.erase(m_openFolders.find(folder));
        }
        m_open.erase(open);
    }
    m_early.emplace(done.order, std::move(done));
}

std::vector<WriterPool::Done> WriterPool::TakeDone(bool all) {
    if (all) {
        WaitForEveryLane();
    } else {
        for (const auto& lane : m_lanes) {
            for (auto& done : lane->TakeDone(false)) Keep(std::move(done));
        }
    }
    std::vector<Done> inOrder;
    for (auto next = m_early.begin(); next != m_early.end() && next->first == m_told;
         next = m_early.erase(next), ++m_told) {
        if (!next->second.dropped) inOrder.push_back(std::move(next->second));
    }
    return inOrder;
}

}  // namespace tarnwick
