#include "unpack/WriterPool.h"

#include <string_view>

namespace tarnwick {

WriterPool::WriterPool(DiskWriter& writer, int lanes,
                       std::function<bool(const OutputFailure&)> endsTheRun) {
    for (int lane = 0; lane < lanes; ++lane) {
        m_lanes.push_back(std::make_unique<WriterLane>(writer, endsTheRun, m_runEnded));
    }
}

void WriterPool::Begin(const SourceEntry& entry, const OutputPath& path,
                       const EntryAttributes& attributes) {
    const std::size_t lane = std::hash<std::string_view>{}(path.relative) % m_lanes.size();
    m_lane = m_lanes[lane].get();
    m_lane->Begin(m_handedOver++, entry, path, attributes);
}

std::vector<WriterPool::Done> WriterPool::TakeDone(bool all) {
    if (all) {
        for (const auto& lane : m_lanes) lane->Flush();  // every lane at work before any wait
    }
    for (const auto& lane : m_lanes) {
        for (auto& done : lane->TakeDone(all)) m_early.emplace(done.order, std::move(done));
    }
    std::vector<Done> inOrder;
    for (auto next = m_early.begin(); next != m_early.end() && next->first == m_told;
         next = m_early.erase(next), ++m_told) {
        if (!next->second.dropped) inOrder.push_back(std::move(next->second));
    }
    return inOrder;
}

}  // namespace tarnwick
