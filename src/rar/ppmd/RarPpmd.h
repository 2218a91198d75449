#pragma once
// PPMd variant H with RAR's range coder, as RAR 2.9 and later use it for the PPMd blocks of a
// compressed entry (decode/Rar29Decoder.h switches between its LZ blocks and these). Runs in the
// engine host only: the data is untrusted, so every step is bounded and damage is reported.

#include <cstdint>
#include <memory>

namespace tarnwick::rar29 {

// The packed bytes the range decoder reads, from the byte where the LZ decoder left off.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The next byte, or -1 at the end of the packed data.
    virtual int NextByte() = 0;
};

enum class PpmdStart {
    Ok,
    Corrupt,      // invalid parameters, or no model to go on with
    OutOfMemory,  // the model's memory could not be had
};

class RarPpmd {
public:
    RarPpmd();
    ~RarPpmd();
    RarPpmd(const RarPpmd&) = delete;
    RarPpmd& operator=(const RarPpmd&) = delete;

    // Starts a PPMd block: reads its flags byte (whose top bit marked the block as PPMd) and what
    // the flags announce (the model's memory and order, a new escape byte), then primes the range
    // decoder. A block without the reset flag goes on with the model of the block before.
    // escape: the escape byte in force, changed when the block sets a new one.
    PpmdStart StartBlock(ByteSource& in, int& escape);

    // The block's next byte; -1 when the data is damaged or the source ends.
    int DecodeByte(ByteSource& in);

    // Forgets the model: the next block must reset it (a new non-solid entry).
    void Forget();

private:
    struct Model;
    std::unique_ptr<Model> m_model;
};

}  // namespace tarnwick::rar29
