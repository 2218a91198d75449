// The RAR header reader on a file holding the input.
#include "FuzzFiles.h"
#include "rar/RarHeaderReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwick;
    // Built once, so every input overwrites the same file.
    static const std::string path = fuzz::ScratchRoot() + "/input.rar";
    fuzz::WriteBytes(path, data, size);
    const RarArchiveInfo info = ReadRarArchive(path);
    // Any input makes a readable file, so failing to open it counts as a crash.
    if (!info.opened) fuzz::Fail("the reader could not open a readable file");
    for (const auto& edit : info.streamEdits) {
        // With a 100-byte input, offset 90 and size 20 end at 110 and fail.
        if (edit.offset < 0 || edit.size < 0 ||
            edit.offset + edit.size > static_cast<std::int64_t>(size)) {
            fuzz::Fail("a stream edit reaches outside the file");
        }
    }
    return 0;
}
