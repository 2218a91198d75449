#pragma once
// An entry source described by a table, to run the unpack run without an archive: each entry's
// name, kind and bytes, and how reading it goes (declined, its data damaged, its header
// damaged). A hook runs as the run asks for each entry, for what happens meanwhile: a person
// pressing Cancel, a disk filling up.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "unpack/EntrySource.h"

namespace tarnwick::testing {

enum class EntryFault {
    None,
    Declined,       // Next says Failed, as for a method the source cannot read
    DamagedData,    // Read says Failed after the first piece, as for a failed CRC
    DamagedHeader,  // Next says Fatal: nothing after it can be read
};

struct FakeEntry {
    std::string name;
    std::string content;  // a file's bytes, or a symbolic link's target
    EntryKind kind = EntryKind::File;
    EntryFault fault = EntryFault::None;
    std::optional<std::int64_t> declaredSize = {};  // unset: the content's size
};

class FakeEntrySource final : public EntrySource {
public:
    // `beforeEntry` runs with an entry's index as the run asks for it; a Read hands out at most
    // `piece` bytes.
    explicit FakeEntrySource(std::vector<FakeEntry> entries,
                             std::function<void(std::size_t index)> beforeEntry = {},
                             std::size_t piece = 48 * 1024)
        : m_entries(std::move(entries)), m_beforeEntry(std::move(beforeEntry)), m_piece(piece) {}

    Outcome Start(SourceStart&) override { return Outcome::Ok; }

    Outcome Next(SourceEntry& entry) override {
        if (m_reached == m_entries.size()) return Outcome::End;
        const std::size_t index = m_reached++;
        if (m_beforeEntry) m_beforeEntry(index);
        m_current = &m_entries[index];
        m_offset = 0;
        if (m_current->fault == EntryFault::Declined) return Outcome::Failed;
        if (m_current->fault == EntryFault::DamagedHeader) return Outcome::Fatal;
        entry.name = m_current->name;
        entry.kind = m_current->kind;
        entry.size =
            m_current->declaredSize.value_or(static_cast<std::int64_t>(m_current->content.size()));
        return Outcome::Ok;
    }

    Outcome Read(std::span<char> buffer, std::size_t& got) override {
        if (m_current->fault == EntryFault::DamagedData && m_offset > 0) return Outcome::Failed;
        got = std::min({buffer.size(), m_piece, m_current->content.size() - m_offset});
        std::copy_n(m_current->content.data() + m_offset, got, buffer.data());
        m_offset += got;
        return Outcome::Ok;
    }

    // How many entries the run asked for (the End after the last is not counted).
    std::size_t Reached() const { return m_reached; }

private:
    std::vector<FakeEntry> m_entries;
    std::function<void(std::size_t)> m_beforeEntry;
    std::size_t m_piece;
    std::size_t m_reached = 0;
    const FakeEntry* m_current = nullptr;
    std::size_t m_offset = 0;
};

}  // namespace tarnwick::testing
