// Stored (method 0): the data is the content.

#include "zip/decoders/MethodDecoders.h"

namespace tarnwick {
namespace {

class StoredDecoder final : public EntryDecoder {
public:
    explicit StoredDecoder(Source source) : m_source(std::move(source)) {}

    // Passes each read straight to the source with no buffering or checking, so whatever count the
    // source returns, including zero at the end, reaches the caller unchanged.
    std::size_t Read(char* buffer, std::size_t size) override { return m_source(buffer, size); }

private:
    Source m_source;
};

}  // namespace

std::unique_ptr<EntryDecoder> MakeStoredDecoder(EntryDecoder::Source source) {
    return std::make_unique<StoredDecoder>(std::move(source));
}

}  // namespace tarnwick
