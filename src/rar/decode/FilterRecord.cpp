/*
 * Turns one filter record into a queued PendingFilter and, when the record brings new code, a new
 * FilterProgram. RecordBits reads the record most significant bit first and only flags running
 * past the end, so ReadFilterRecord reads every field and then checks Overrun once. The program is
 * either the one named by number or the last one used. A number one past the known programs means
 * new code follows, which AddProgram checks against the standard programs through StandardKind.
 * Limits are checked last, and a false return still leaves any Clear, lastProgram change or added
 * program in place.
 */
#include "rar/decode/FilterRecord.h"

#include "rar/format/ByteCodec.h"

#include <optional>

namespace tarnwick::rar29 {

namespace {

// The record's bits, most significant first; reading past its end marks it damaged.
class RecordBits {
public:
    explicit RecordBits(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // Reads count bits into the low end of the result. For bytes {0xA0}, Take(3) reads the bits 1,
    // 0, 1 and gives 5. A read past the last byte sets the sticky overrun flag and gives 0,
    // dropping any bits already read.
    std::uint32_t Take(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const std::size_t byte = m_bit >> 3;
            if (byte >= m_bytes.size()) {
                m_overrun = true;
                return 0;
            }
            value = value << 1 | ((m_bytes[byte] >> (7 - (m_bit & 7))) & 1);
            ++m_bit;
        }
        return value;
    }

    // The virtual machine's variable-length number: two bits say how many follow.
    std::uint32_t Number() {
        // The top two bits choose the form. 0 reads 4 bits and 2 reads 16. For 1, an 8-bit value
        // of 16 or more stands as is; a smaller one is placed above 4 more bits under 0xFFFFFF00,
        // so 5 then 3 gives 0xFFFFFF53.
        switch (Take(2)) {
            case 0:
                return Take(4);
            case 1: {
                const std::uint32_t value = Take(8);
                if (value >= 16) return value;
                return 0xFFFFFF00u | value << 4 | Take(4);
            }
            case 2:
                return Take(16);
            default:
                return Take(16) << 16 | Take(16);
        }
    }

    bool Overrun() const { return m_overrun; }

private:
    std::span<const std::uint8_t> m_bytes;
    // An index counted in bits from the record's start: its byte is m_bit >> 3, and its bit within
    // that byte is 7 - (m_bit & 7).
    std::size_t m_bit = 0;
    bool m_overrun = false;
};

// Bits of the flags byte passed to ReadFilterRecord, each saying whether an optional field is in
// the record.
constexpr std::uint8_t kHasProgramNumber = 0x80;
constexpr std::uint8_t kStartsAfterMatch = 0x40;
constexpr std::uint8_t kHasLength = 0x20;
constexpr std::uint8_t kHasRegisters = 0x10;
constexpr std::uint8_t kHasGlobalData = 0x08;
// The largest program code and global data, in bytes, that a record may state. A larger size
// rejects the record.
constexpr std::uint32_t kMaxProgramSize = 0x10000;
constexpr std::uint32_t kMaxGlobalData = 0x2000;

// The first byte must equal the XOR of all later bytes, and an empty span fails here. The CRC32 of
// the whole code, check byte included, must then match a row's value together with its size. For
// example, {0x03, 0x01, 0x02} passes the check but matches no row's size.
std::optional<FilterKind> StandardKind(std::span<const std::uint8_t> code) {
    std::uint8_t check = 0;
    for (std::size_t i = 1; i < code.size(); ++i) check ^= code[i];
    if (code.empty() || check != code[0]) return std::nullopt;
    struct Known {
        std::uint32_t crc;
        std::size_t size;
        FilterKind kind;
    };
    static constexpr Known kKnown[] = {
        {0xAD576887, 53, FilterKind::E8},       {0x3CD7E57E, 57, FilterKind::E8E9},
        {0x3769893F, 120, FilterKind::Itanium}, {0x0E06077D, 29, FilterKind::Delta},
        {0x1C2C5DC8, 149, FilterKind::Rgb},     {0xBC85E701, 216, FilterKind::Audio},
    };
    const std::uint32_t crc = Crc32(code);
    for (const Known& known : kKnown) {
        if (known.crc == crc && known.size == code.size()) return known.kind;
    }
    return std::nullopt;
}

// A new program's code follows in the record: only a standard one is taken.
bool AddProgram(RecordBits& bits, FilterSet& filters) {
    // Code bytes taken past the record's end read as 0, so the overrun is tested after
    // StandardKind. A kind found that way is not used. A new program starts with lastLength 0.
    const std::uint32_t size = bits.Number();
    if (size == 0 || size > kMaxProgramSize || filters.programs.size() >= FilterSet::kMaxPrograms) {
        return false;
    }
    std::vector<std::uint8_t> code(size);
    for (std::uint8_t& byte : code) byte = static_cast<std::uint8_t>(bits.Take(8));
    const std::optional<FilterKind> kind = StandardKind(code);
    if (bits.Overrun() || !kind) return false;
    filters.programs.push_back({*kind, 0});
    return true;
}

}  // namespace

bool ReadFilterRecord(std::uint8_t flags, std::span<const std::uint8_t> record,
                      std::uint64_t position, FilterSet& filters) {
    RecordBits bits(record);
    // With no program number in the record, the last program used is taken again.
    std::size_t number = filters.lastProgram;
    if (flags & kHasProgramNumber) {
        number = bits.Number();
        // Number 0 clears programs and pending filters, so index 0 is then a new program. Any
        // other number n means index n - 1: a stated 3 gives index 2.
        if (number == 0) {
            filters.Clear();  // the stream starts its programs afresh
        } else {
            --number;
        }
        // An index equal to programs.size() is allowed and means new code follows.
        if (number > filters.programs.size()) return false;
        filters.lastProgram = number;
    }
    const bool isNew = number == filters.programs.size();

    PendingFilter filter;
    // For example, position 1000 with a stated 5 and the after-match flag gives start 1263.
    filter.start = position + bits.Number() + ((flags & kStartsAfterMatch) ? 258 : 0);
    // Without a stated length, a known program reuses the length of its last block, and a new one
    // uses 0.
    filter.length = (flags & kHasLength) ? bits.Number()
                    : isNew              ? 0
                                         : filters.programs[number].lastLength;
    if (flags & kHasRegisters) {
        // Bit i of the 7-bit mask says register i is given. Mask 0b0000101 sets registers 0 and 2,
        // and the rest stay 0.
        const std::uint32_t mask = bits.Take(7);
        for (int i = 0; i < 7; ++i) {
            if (mask & (1u << i)) filter.registers[i] = bits.Number();
        }
    }
    // The new code comes after the registers in the record, so it is read here. After this,
    // programs[number] exists either way.
    if (isNew && !AddProgram(bits, filters)) return false;
    FilterProgram& program = filters.programs[number];
    program.lastLength = filter.length;
    filter.kind = program.kind;

    // The bytes are taken and dropped. Taking them still makes a record shorter than its stated
    // data count as overrun.
    if (flags & kHasGlobalData) {
        const std::uint32_t size = bits.Number();
        if (size > kMaxGlobalData) return false;
        for (std::uint32_t i = 0; i < size; ++i) bits.Take(8);
    }
    // Checked only after every field is read, so a single test covers any truncated field.
    if (bits.Overrun() || filter.length > FilterSet::kMaxBlock ||
        filters.pending.size() >= FilterSet::kMaxPending) {
        return false;
    }
    filters.pending.push_back(filter);
    return true;
}

}  // namespace tarnwick::rar29
