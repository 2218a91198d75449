#pragma once
// A source's volumes read from the files themselves, in the job's process: opened read-only by
// path as they are read, one at a time, so that a set of thousands of volumes holds one
// descriptor.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/Engine.h"
#include "output/UniqueFd.h"

namespace tarnwick {

class FileSourceBytes final : public SourceBytes {
public:
    explicit FileSourceBytes(std::vector<std::string> volumes);

    std::int64_t VolumeSize(std::size_t i) override;
    std::int64_t ReadAt(std::size_t i, std::int64_t offset, std::span<char> buffer) override;

private:
    // The descriptor of volume i, opened now when another is open; -1 when it cannot be.
    int Volume(std::size_t i);

    std::vector<std::string> m_paths;
    std::optional<std::size_t> m_openVolume;
    UniqueFd m_file{-1};
};

// The source's bytes read from its volumes' files.
inline std::shared_ptr<SourceBytes> BytesOfFiles(std::vector<std::string> volumes) {
    return std::make_shared<FileSourceBytes>(std::move(volumes));
}

}  // namespace tarnwick
