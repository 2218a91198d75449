#pragma once
// The second core's share of a split inflate: a thread that takes one chunk job at a time (a
// copy of a slice of the compressed data and where to look for a block in it), decodes it with
// MarkedInflater, and once the marks have died out with isa-l (IsalChunkEnd.h), and hands the
// chunk back. The thread starts with the first job and is joined
// when the helper goes; a job is short (one slice), so joining waits at most for one.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "zip/decoders/MarkedInflate.h"

namespace tarnwick {

class InflateHelper {
public:
    struct Job {
        std::vector<std::uint8_t> slice;  // compressed bytes from the slice's first byte on
        std::uint64_t fromBit = 0;        // where to start looking, in bits into the slice
        MarkedChunkLimits limits{};
        std::vector<MarkedSymbol> symbols;  // the buffers to decode into, reused
        std::vector<std::uint8_t> bytes;
    };
    struct Done {
        MarkedChunk chunk;
        std::vector<std::uint8_t> slice;    // given back for the next job
        std::vector<MarkedSymbol> symbols;  // the chunk's marked part
        std::vector<std::uint8_t> bytes;    // and what isa-l inflated after it
    };

    InflateHelper() = default;
    InflateHelper(const InflateHelper&) = delete;
    InflateHelper& operator=(const InflateHelper&) = delete;
    ~InflateHelper();

    // Hands over the next job; the previous one must have been taken with Take.
    void Post(Job job);
    // Waits until the job posted last has found its block start, and returns it in bits into
    // its slice; nothing when the job ended without one. The chunk is then still being decoded.
    std::optional<std::uint64_t> WaitForStart();
    // Waits for the job posted last and takes its result. `waited` tells whether it was not
    // done yet when asked.
    Done Take(bool& waited);

private:
    void Run();
    void Found(std::uint64_t bit);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Job> m_job;
    std::optional<Done> m_done;
    bool m_stopping = false;
    std::optional<std::uint64_t> m_start;  // the block start the job posted last found
    std::thread m_thread;
};

}  // namespace tarnwick
