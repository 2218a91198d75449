// Measures the PPMd block decoder alone: blocks of word text and of noise made by the tests'
// encoder (order 8, 64 MiB, as RAR's best compression), decoded from memory.
// Usage: rar_ppmd_bench [MEGABYTES of text, 20 unless given]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PpmdTestData.h"
#include "PpmdTestEncoder.h"

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Decodes one block of content.size() bytes: seconds taken, or a negative value on a mismatch.
double TimeDecoding(const std::vector<std::uint8_t>& content) {
    PpmdTestEncoder encoder;
    encoder.AddBlock({true, 7, 63, std::nullopt, content});
    SpanSource source(encoder.Bytes());
    rar29::RarPpmd decoder;
    int escape = 2;
    const auto start = std::chrono::steady_clock::now();
    if (decoder.StartBlock(source, escape) != rar29::PpmdStart::Ok) return -1;
    for (const std::uint8_t expected : content) {
        if (decoder.DecodeByte(source) != expected) return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Report(const char* what, const std::vector<std::uint8_t>& content) {
    const double seconds = TimeDecoding(content);
    if (seconds < 0) {
        std::fprintf(stderr, "%s: decoded wrong\n", what);
        return false;
    }
    std::printf("%s: %.1f MB decoded in %.2f s: %.1f MB/s\n", what, double(content.size()) / 1e6,
                seconds, double(content.size()) / 1e6 / seconds);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20;
    const bool text = Report("word text", WordText(megabytes * 1000000, 1));
    const bool noise = Report("noise", NoiseBytes(megabytes * 1000000 / 10, 2));
    return text && noise ? 0 : 1;
}
