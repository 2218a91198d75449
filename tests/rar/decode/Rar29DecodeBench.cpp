// Measures our own RAR 2.9 decoder: the time and throughput of decoding every RAR 2.9
// compressed entry of an archive (all its volumes) and checking its CRC32, with the packed data
// already in memory, and the process's peak memory.
// Usage: rar_decode_bench VOLUME...   (e.g. the fixtures' rar_multivolume.part000*.rar)

#include "rar/decode/Rar29Fixtures.h"
#include "rar/decode/Rar29TestInput.h"
#include "rar/format/ByteCodec.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::testing;

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> volumes(argv + 1, argv + argc);
    const std::vector<PackedEntry> entries = ReadPackedEntries(volumes);
    if (entries.empty()) {
        std::fprintf(stderr, "usage: rar_decode_bench VOLUME... (a RAR 1.5-4.x archive)\n");
        return 2;
    }
    rar29::Rar29Decoder decoder;
    std::vector<std::uint8_t> buffer(1 << 20);
    std::uint64_t total = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const PackedEntry& entry : entries) {
        if (!UsesRar29Compression(entry) || entry.encrypted) continue;
        MemoryInput input(entry.packed);
        decoder.BeginEntry(input, entry.unpackedSize, entry.solid);
        std::uint32_t crc = 0;
        rar29::DecodeStatus status = rar29::DecodeStatus::Ok;
        for (std::size_t got = 1; got != 0 && status == rar29::DecodeStatus::Ok;) {
            status = decoder.Read(buffer, got);
            crc = Crc32(std::span(buffer).first(got), crc);
            total += got;
        }
        if (status != rar29::DecodeStatus::Ok || crc != entry.crc) {
            std::fprintf(stderr, "%s: damaged\n", entry.name.c_str());
            return 1;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.1f MB decoded in %.2f s: %.0f MB/s, peak memory %ld MiB\n", double(total) / 1e6,
                seconds, double(total) / 1e6 / seconds, usage.ru_maxrss / 1024);
    return 0;
}
