/*
 * Encodes and decodes RAR 1.5-4.x block headers and the fields of file and service blocks.
 * DecodeBlock checks the header checksum, then hands off to DecodeBlockAsItStands, which checks
 * the size field and splits off the seven-byte base. EncodeBlock reverses that and computes the
 * checksum last. DecodeFileFields and EncodeFileFields convert between Block::fields and
 * FileFields. DataSizeOf uses that decoder to find the 64-bit packed size of a file or service
 * block.
 */
#include "rar/format/Rar3Format.h"

#include <algorithm>

namespace tarnwick::rar3 {
std::optional<Block> DecodeBlock(std::span<const std::uint8_t> header) {
    // The size is checked first because BlockCrc15 reads the type and flags from the base.
    if (header.size() < kBaseSize ||
        BlockCrc15(header.data(), header.size()) != Le16(header.data()))
        return std::nullopt;
    return DecodeBlockAsItStands(header);
}

std::optional<Block> DecodeBlockAsItStands(std::span<const std::uint8_t> header) {
    // The size field in bytes 5 and 6 must match the span exactly, so a truncated or padded header
    // is refused.
    if (header.size() < kBaseSize || HeaderSizeOf(header) != header.size()) return std::nullopt;
    ByteReader reader(header);
    reader.Skip(2);  // the checksum
    Block block;
    block.type = reader.Byte();
    block.flags = reader.Le16();
    reader.Skip(2);
    const auto fields = reader.Take(reader.remaining());
    block.fields.assign(fields.begin(), fields.end());
    // A long block's first four field bytes hold its data size; with fewer, the block is refused.
    if ((block.flags & kLongBlock) != 0 && block.fields.size() < 4) return std::nullopt;
    return block;
}

Bytes EncodeBlock(const Block& block) {
    // The two checksum bytes start as zero placeholders; BlockCrc15 skips them, so they do not
    // affect the value written over them at the end.
    Bytes header(2, 0);
    header.push_back(block.type);
    PutLe16(header, block.flags);
    PutLe16(header, static_cast<std::uint16_t>(kBaseSize + block.fields.size()));
    PutBytes(header, block.fields);
    const auto crc = static_cast<std::uint16_t>(BlockCrc15(header.data(), header.size()));
    header[0] = static_cast<std::uint8_t>(crc);
    header[1] = static_cast<std::uint8_t>(crc >> 8);
    return header;
}

std::uint64_t DataSizeOf(const Block& block) {
    if ((block.flags & kLongBlock) == 0) return 0;
    if (block.type == kFile || block.type == kService) {
        const auto fields = DecodeFileFields(block);
        // A file or service block whose fields fail to decode reports no data area.
        return fields ? fields->packSize : 0;
    }
    ByteReader reader(block.fields);
    return reader.Le32();
}

std::optional<FileFields> DecodeFileFields(const Block& block) {
    ByteReader reader(block.fields);
    FileFields fields;
    // Reads past the end return zero and fail the reader, and the one ok() check at the end
    // rejects the whole header.
    fields.packSize = reader.Le32();
    fields.unpackedSize = reader.Le32();
    fields.hostOs = reader.Byte();
    fields.crc = reader.Le32();
    fields.dosTime = reader.Le32();
    fields.version = reader.Byte();
    fields.method = reader.Byte();
    const std::uint16_t nameSize = reader.Le16();
    fields.attributes = reader.Le32();
    if ((block.flags & kLargeSizes) != 0) {
        // With kLargeSizes the high halves follow the attributes and come before the name.
        fields.packSize |= static_cast<std::uint64_t>(reader.Le32()) << 32;
        fields.unpackedSize |= static_cast<std::uint64_t>(reader.Le32()) << 32;
    }
    const auto name = reader.Take(nameSize);
    fields.name.assign(name.begin(), name.end());
    if ((block.flags & kHasSalt) != 0) {
        const auto salt = reader.Take(8);
        if (reader.ok()) std::copy(salt.begin(), salt.end(), fields.salt.begin());
    }
    const auto trailer = reader.Take(reader.remaining());
    if (!reader.ok()) return std::nullopt;
    fields.trailer.assign(trailer.begin(), trailer.end());
    return fields;
}

void EncodeFileFields(Block& block, const FileFields& fields) {
    const bool large = fields.packSize > 0xFFFFFFFFu || fields.unpackedSize > 0xFFFFFFFFu ||
                       (block.flags & kLargeSizes) != 0;
    block.flags |= kLongBlock;
    if (large) block.flags |= kLargeSizes;
    Bytes& out = block.fields;
    out.clear();
    PutLe32(out, static_cast<std::uint32_t>(fields.packSize));
    PutLe32(out, static_cast<std::uint32_t>(fields.unpackedSize));
    out.push_back(fields.hostOs);
    PutLe32(out, fields.crc);
    PutLe32(out, fields.dosTime);
    out.push_back(fields.version);
    out.push_back(fields.method);
    PutLe16(out, static_cast<std::uint16_t>(fields.name.size()));
    PutLe32(out, fields.attributes);
    if (large) {
        PutLe32(out, static_cast<std::uint32_t>(fields.packSize >> 32));
        PutLe32(out, static_cast<std::uint32_t>(fields.unpackedSize >> 32));
    }
    PutBytes(out, fields.name);
    // The salt is written only when the block's flag already asks for it; the flag is not derived
    // from the fields.
    if ((block.flags & kHasSalt) != 0) PutBytes(out, fields.salt);
    PutBytes(out, fields.trailer);
}

}  // namespace tarnwick::rar3
