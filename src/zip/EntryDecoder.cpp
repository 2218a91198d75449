/*
 * Maps a ZIP compression method number to a decoder. Supports says whether one exists, and For
 * wraps the compressed-data source in it, passing each decoder only the settings it uses: LZMA the
 * declared size and end-marker flag, XZ the size, PPMd all of them.
 */
#include "zip/EntryDecoder.h"

#include <zip.h>

#include "zip/decoders/MethodDecoders.h"

namespace tarnwick {
namespace {

// Zstandard's and PPMd's method numbers; libzip 1.7 has no name for them.
constexpr int kMethodZstd = 93;
constexpr int kMethodPpmd = 98;

}  // namespace

bool EntryDecoder::Supports(int method) {
    switch (method) {
        case ZIP_CM_STORE:
        case ZIP_CM_DEFLATE:
        case ZIP_CM_DEFLATE64:
        case ZIP_CM_BZIP2:
        case ZIP_CM_LZMA:
        case kMethodZstd:
        case ZIP_CM_XZ:
        case kMethodPpmd:
            return true;
        default:
            return false;
    }
}

std::unique_ptr<EntryDecoder> EntryDecoder::For(const Settings& settings, Source source) {
    switch (settings.method) {
        case ZIP_CM_DEFLATE:
            return MakeInflateDecoder(std::move(source));
        case ZIP_CM_DEFLATE64:
            return MakeDeflate64Decoder(std::move(source));
        case ZIP_CM_BZIP2:
            return MakeBzip2Decoder(std::move(source));
        case ZIP_CM_LZMA:
            return MakeLzmaDecoder(std::move(source), settings.size, settings.lzmaEndMarker);
        case kMethodZstd:
            return MakeZstdDecoder(std::move(source));
        case ZIP_CM_XZ:
            return MakeXzDecoder(std::move(source), settings.size);
        case kMethodPpmd:
            return MakePpmdDecoder(std::move(source), settings);
        default:
            // ZIP_CM_STORE lands here, as does any value Supports rejects, so the data is passed
            // through as it is.
            return MakeStoredDecoder(std::move(source));
    }
}

}  // namespace tarnwick
