#pragma once
// One factory per compression method; EntryDecoder::For picks among them.

#include <memory>

#include "zip/EntryDecoder.h"

namespace tarnwick {

std::unique_ptr<EntryDecoder> MakeStoredDecoder(EntryDecoder::Source source);
std::unique_ptr<EntryDecoder> MakeInflateDecoder(EntryDecoder::Source source);
std::unique_ptr<EntryDecoder> MakeDeflate64Decoder(EntryDecoder::Source source);
std::unique_ptr<EntryDecoder> MakeBzip2Decoder(EntryDecoder::Source source);
// ZIP's LZMA: a small header with the coder's properties, then raw LZMA data that ends either
// with an end marker or after `size` bytes of content. The declared `size` also caps the
// dictionary (DecoderWindow.h), as it caps XZ's memory.
std::unique_ptr<EntryDecoder> MakeLzmaDecoder(EntryDecoder::Source source, std::uint64_t size,
                                              bool endMarker);
std::unique_ptr<EntryDecoder> MakeXzDecoder(EntryDecoder::Source source, std::uint64_t size);
std::unique_ptr<EntryDecoder> MakeZstdDecoder(EntryDecoder::Source source);
// PPMd (variant H, as 7-Zip writes it), decoded in the engine host by `settings.engineStream`.
std::unique_ptr<EntryDecoder> MakePpmdDecoder(EntryDecoder::Source source,
                                              const EntryDecoder::Settings& settings);

}  // namespace tarnwick
