#pragma once
// The writing threads of an unpack run (WriterLane.h) as one. Each file goes to the lane its
// path picks, so a name met twice is written by one lane in archive order while other files are
// made beside it; what became of the files comes back in archive order, for the reading thread
// to tell its events as one writer would. A file whose name is a folder of a file still being
// written (x, then x/y.txt), or the other way round, waits until every file handed over has
// ended, so the archive's order decides which of the two is refused, as with one lane.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

#include "unpack/WriterLane.h"

namespace tarnwick {

class WriterPool {
public:
    using Done = WriterLane::Done;

    WriterPool(DiskWriter& writer, int lanes, std::function<bool(const OutputFailure&)> endsTheRun);

    // As WriterLane's, for the one file open at a time.
    void Begin(const SourceEntry& entry, const OutputPath& path, const EntryAttributes& attributes);
    void Write(const char* data, std::size_t size) { m_lane->Write(data, size); }
    void Write(Piece bytes) { m_lane->Write(std::move(bytes)); }
    void Commit() { m_lane->Commit(); }
    void Abandon() { m_lane->Abandon(); }
    // A buffer any lane has written, to fill again; empty when none is spare.
    Piece SpareBuffer();

    // The files placed or refused since the last call, in the order handed over (files dropped
    // unwritten are left out); every file handed over has ended when `all` is true.
    std::vector<Done> TakeDone(bool all);

private:
    // The names of the files handed over and not yet known to have ended, and of their folders,
    // each by its hash: a clash of hashes only costs a wait.
    struct OpenNames {
        std::size_t file;
        std::vector<std::size_t> folders;
    };
    bool ClashesWithOpenFiles(const OpenNames& names) const;
    void WaitForEveryLane();
    void Keep(Done done);

    // before the lanes, whose threads read it
    std::atomic<std::uint64_t> m_endedAt{WriterLane::kRunGoesOn};
    std::vector<std::unique_ptr<WriterLane>> m_lanes;
    WriterLane* m_lane = nullptr;  // the open file's
    std::uint64_t m_handedOver = 0;
    std::uint64_t m_told = 0;                   // reports before this one are told
    std::map<std::uint64_t, Done> m_early;      // reports that came before an earlier file's
    std::map<std::uint64_t, OpenNames> m_open;  // by order handed over
    std::unordered_multiset<std::size_t> m_openFiles;
    std::unordered_multiset<std::size_t> m_openFolders;
};

}  // namespace tarnwick
