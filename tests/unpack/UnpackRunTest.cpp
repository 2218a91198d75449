// The unpack run through a fake entry source: each row is an archive (its entries, their bytes,
// how reading them goes, a cancel or a full disk at an entry) and what the run must leave: what
// it told its worker, in archive order, the destination's tree, the Trash and the result. Every
// row runs with the reading thread writing and with two writing threads: one archive gives one
// result.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "output/UniqueFd.h"
#include "support/TempFolder.h"
#include "support/TestTrash.h"
#include "support/TmpfsMount.h"
#include "support/TreeFiles.h"
#include "unpack/FakeEntrySource.h"
#include "unpack/UnpackRun.h"

namespace tarnwick::testing {
namespace {

using Tree = std::map<std::string, std::string>;
using Kind = EntryKind;
using Fault = EntryFault;

// What the run tells its worker, one line per event, the destination shown as DEST.
class RecordedEvents : public UnpackEvents {
public:
    explicit RecordedEvents(std::string destination) : m_destination(std::move(destination)) {}

    bool Progress(std::int64_t) override { return true; }
    void Written(const std::string& path) override { log.push_back("placed " + Shown(path)); }
    void Refused(const OutputFailure& failure, const SourceEntry&, bool fatal) override {
        log.push_back((fatal ? "ended: " : "refused: ") + Shown(failure.Text()));
    }

    std::vector<std::string> log;

private:
    std::string Shown(std::string text) const {
        for (std::size_t at; (at = text.find(m_destination)) != std::string::npos;) {
            text.replace(at, m_destination.size(), "DEST");
        }
        return text;
    }
    std::string m_destination;
};

struct Row {
    const char* label;
    std::vector<FakeEntry> entries = {};
    Tree before = {};  // a person's files in the destination before the run
    std::vector<std::string> log = {};
    Tree tree = {};   // the destination after the run
    Tree trash = {};  // what the Trash holds after the run
    std::vector<std::string> setAside = {};
    Outcome outcome = Outcome::Ok;
    std::optional<std::size_t> cancelAt = {};  // Cancel is pressed as the run asks for this entry
    // The destination's disk fills up as the run asks for this entry.
    std::optional<std::size_t> diskFullAt = {};
    // How many entries the run asks the source for; unset: every one.
    std::optional<std::size_t> reached = {};
    // The run learns of its end from a writing thread, which the reading thread may have run
    // ahead of: it may have asked for more.
    bool readingMayRunAhead = false;
    FreeSpaceProbe freeSpace = nullptr;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.label;
}

// Bytes that differ from piece to piece, so a piece out of place shows.
std::string Bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 7);
    return bytes;
}

// Writes to `folder`'s file system until it is full.
void FillDisk(const fs::path& folder) {
    const UniqueFd filler(
        ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    const std::string block(64 * 1024, 'f');
    while (::write(filler.Get(), block.data(), block.size()) > 0) {
    }
}

std::optional<std::int64_t> NoRoom(int) {
    return 2;
}

// The tree with long contents cut short, so a failure prints readably.
Tree Shortened(Tree tree) {
    for (auto& [name, content] : tree) {
        if (content.size() <= 64) continue;
        std::uint32_t hash = 2166136261u;
        for (const char byte : content)
            hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
        content = std::to_string(content.size()) + " bytes, FNV-1a " + std::to_string(hash);
    }
    return tree;
}

// Entries placed in their order, none of them refused: the log and tree they leave.
Row AllPlaced(const char* label, std::vector<FakeEntry> entries) {
    Row row{.label = label, .entries = entries};
    for (const auto& entry : entries) {
        for (std::size_t slash = entry.name.find('/'); slash != std::string::npos;
             slash = entry.name.find('/', slash + 1)) {
            row.tree[entry.name.substr(0, slash)] = "folder";
        }
        if (entry.kind == Kind::Folder) {
            row.tree[entry.name] = "folder";
            continue;
        }
        row.log.push_back("placed DEST/" + entry.name);
        row.tree[entry.name] =
            entry.kind == Kind::Symlink ? "link to " + entry.content : entry.content;
    }
    return row;
}

std::vector<FakeEntry> ManyKinds() {
    std::vector<FakeEntry> entries = {{"docs", "", Kind::Folder},
                                      {"docs/a.txt", "alpha"},
                                      {"empty.txt", ""},
                                      {"big.bin", Bytes(200 * 1024)},
                                      {"docs/link", "a.txt", Kind::Symlink}};
    // more files than go over to a writing thread in one batch
    for (int i = 0; i < 40; ++i) {
        entries.push_back({"many/f" + std::to_string(i) + ".txt", "file " + std::to_string(i)});
    }
    entries.push_back({"last.txt", "omega"});
    return entries;
}

std::vector<Row> Rows() {
    std::vector<Row> rows;
    rows.push_back(AllPlaced("EntriesComeInArchiveOrder", ManyKinds()));
    rows.push_back({.label = "ADeclinedEntryCostsThatEntry",
                    .entries = {{"a.txt", "alpha"},
                                {"b.txt", "bravo", Kind::File, Fault::Declined},
                                {"c.txt", "charlie"}},
                    .log = {"placed DEST/a.txt", "placed DEST/c.txt"},
                    .tree = {{"a.txt", "alpha"}, {"c.txt", "charlie"}}});
    rows.push_back({.label = "DamagedDataCostsThatEntryAndLeavesNoPart",
                    .entries = {{"a.txt", "alpha"},
                                {"b.bin", Bytes(100 * 1024), Kind::File, Fault::DamagedData},
                                {"c.txt", "charlie"}},
                    .before = {{"b.bin", "MINE"}},
                    .log = {"placed DEST/a.txt", "placed DEST/c.txt"},
                    .tree = {{"a.txt", "alpha"}, {"b.bin", "MINE"}, {"c.txt", "charlie"}}});
    rows.push_back({.label = "AFileInTheWayCostsThatEntry",
                    .entries = {{"x", "file x"}, {"x/y.txt", "below x"}, {"z.txt", "zulu"}},
                    .log = {"placed DEST/x", "refused: Cannot create DEST/x: a file is in the way",
                            "placed DEST/z.txt"},
                    .tree = {{"x", "file x"}, {"z.txt", "zulu"}}});
    rows.push_back(
        {.label = "MoreBytesThanDeclaredCostThatEntry",
         .entries = {{"a.bin", "twenty bytes of data", Kind::File, Fault::None, 10},
                     {"b.txt", "bravo"}},
         .log = {"refused: Cannot write DEST/a.bin: more data than its header declares (10 bytes)",
                 "placed DEST/b.txt"},
         .tree = {{"b.txt", "bravo"}}});
    rows.push_back({.label = "ADamagedHeaderEndsTheRun",
                    .entries = {{"a.txt", "alpha"},
                                {"b.txt", "bravo"},
                                {"c.txt", "", Kind::File, Fault::DamagedHeader},
                                {"d.txt", "delta"}},
                    .log = {"placed DEST/a.txt", "placed DEST/b.txt"},
                    .tree = {{"a.txt", "alpha"}, {"b.txt", "bravo"}},
                    .outcome = Outcome::Fatal,
                    .reached = 3});
    // The folder entry waits for the files before it, so the disk fills after they landed.
    rows.push_back({.label = "AFullDiskEndsTheRun",
                    .entries = {{"a.txt", "alpha"},
                                {"b.txt", "bravo"},
                                {"more", "", Kind::Folder},
                                {"more/c.bin", Bytes(100 * 1024)},
                                {"more/d.txt", "delta"}},
                    .log = {"placed DEST/a.txt", "placed DEST/b.txt",
                            "ended: Cannot write DEST/more/c.bin: No space left on device"},
                    .tree = {{"a.txt", "alpha"}, {"b.txt", "bravo"}, {"more", "folder"}},
                    .outcome = Outcome::Fatal,
                    .diskFullAt = 3,
                    .reached = 4,
                    .readingMayRunAhead = true});
    rows.push_back({.label = "NoRoomWritesNothing",
                    .entries = {{"a.txt", "alpha"}},
                    .log = {"ended: Not enough free space in DEST: unpacking needs 5 bytes, only 2 "
                            "bytes are free"},
                    .outcome = Outcome::Fatal,
                    .reached = 0,
                    .freeSpace = NoRoom});
    rows.push_back({.label = "CancelAtAnEntryLeavesOnlyWhatCameBefore",
                    .entries = {{"a.txt", "alpha"},
                                {"big.bin", Bytes(200 * 1024)},
                                {"sub/c.bin", Bytes(100 * 1024)},
                                {"d.txt", "delta"}},
                    .before = {{"d.txt", "MINE"}},
                    .log = {"placed DEST/a.txt", "placed DEST/big.bin"},
                    .tree = {{"a.txt", "alpha"}, {"big.bin", Bytes(200 * 1024)}, {"d.txt", "MINE"}},
                    .cancelAt = 2,
                    .reached = 3});
    rows.push_back({.label = "ANameMetTwiceEndsAsTheLaterEntryLeftIt",
                    .entries = {{"a.txt", "first"}, {"b.txt", "bravo"}, {"a.txt", "second"}},
                    .before = {{"a.txt", "MINE"}},
                    .log = {"placed DEST/a.txt", "placed DEST/b.txt", "placed DEST/a.txt"},
                    .tree = {{"a.txt", "second"}, {"b.txt", "bravo"}},
                    .trash = {{"a.txt", "MINE"}},
                    .setAside = {"a.txt"}});
    rows.push_back(
        {.label = "OlderFilesWithOtherBytesGoToTheTrash",
         .entries = {{"notes.txt", "new notes"},
                     {"same.txt", "same"},
                     {"sub/plan.txt", "new plan"}},
         .before = {{"notes.txt", "MY NOTES"},
                    {"same.txt", "same"},
                    {"sub/plan.txt", "MY PLAN"},
                    {"mine.txt", "not in the archive"}},
         .log = {"placed DEST/notes.txt", "placed DEST/same.txt", "placed DEST/sub/plan.txt"},
         .tree = {{"notes.txt", "new notes"},
                  {"same.txt", "same"},
                  {"sub", "folder"},
                  {"sub/plan.txt", "new plan"},
                  {"mine.txt", "not in the archive"}},
         .trash = {{"notes.txt", "MY NOTES"}, {"plan.txt", "MY PLAN"}},
         .setAside = {"notes.txt", "sub/plan.txt"}});
    return rows;
}

// The run's log up to the first refusal that ended it. Only files the writing threads still held
// then may follow it, refused with the same failure or dropped unsaid: nothing is placed after.
std::vector<std::string> UpToTheEnd(const std::vector<std::string>& log) {
    const auto end = std::find_if(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("ended", 0) == 0;
    });
    if (end == log.end()) return log;
    for (auto after = end + 1; after != log.end(); ++after) {
        EXPECT_EQ(after->rfind("ended", 0), 0u) << *after << " after " << *end;
    }
    return {log.begin(), end + 1};
}

class UnpackRunTest : public ::testing::TestWithParam<std::tuple<Row, int>> {};

TEST_P(UnpackRunTest, LeavesWhatTheRowSays) {
    const auto& [row, workers] = GetParam();
    TempFolder root;
    TempFolder dataHome;
    const TestTrash trash(dataHome.Path());
    const fs::path disk = root / "disk";
    std::optional<TmpfsMount> mount;
    if (row.diskFullAt) {
        mount.emplace(disk, "size=1m");
        if (!mount->Mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here (" << mount->Error() << ")";
    }
    const fs::path dest = disk / "dest";
    fs::create_directories(dest);
    for (const auto& [name, content] : row.before) WriteFile(dest / name, content);

    std::atomic<bool> cancel{false};
    FakeEntrySource source(row.entries, [&](std::size_t index) {
        if (index == row.cancelAt) cancel = true;
        if (index == row.diskFullAt) FillDisk(disk);
    });
    RecordedEvents events(dest.string());
    std::int64_t outputBytes = 0;
    for (const auto& entry : row.entries)
        outputBytes += static_cast<std::int64_t>(entry.content.size());
    const std::string password;
    const UnpackResult result = Unpack(
        source, {dest.string(), password, cancel, events,
                 OutputSettings{row.freeSpace, {dataHome.Path().string()}, workers}, outputBytes});

    EXPECT_EQ(UpToTheEnd(events.log), row.log);
    EXPECT_EQ(Shortened(TreeBelow(dest)), Shortened(row.tree));
    EXPECT_EQ(TreeBelow(trash.Files()), row.trash);
    std::vector<std::string> setAside;
    for (const auto& file : result.setAside) {
        setAside.push_back(fs::relative(file.originalPath, dest).string());
    }
    std::sort(setAside.begin(), setAside.end());  // two threads set aside in either order
    EXPECT_EQ(setAside, row.setAside);
    EXPECT_EQ(result.outcome, row.outcome);
    EXPECT_EQ(result.cancelled, row.cancelAt.has_value());
    EXPECT_EQ(result.entriesWritten,
              std::count_if(events.log.begin(), events.log.end(),
                            [](const std::string& line) { return line.rfind("placed", 0) == 0; }));
    const std::size_t reached = row.reached.value_or(row.entries.size());
    if (workers > 1 && row.readingMayRunAhead) {
        EXPECT_GE(source.Reached(), reached);
    } else {
        EXPECT_EQ(source.Reached(), reached);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, UnpackRunTest,
                         ::testing::Combine(::testing::ValuesIn(Rows()), ::testing::Values(1, 2)),
                         [](const auto& info) {
                             const int workers = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).label) +
                                    (workers == 1 ? "_OneWriter" : "_TwoWritingThreads");
                         });

}  // namespace
}  // namespace tarnwick::testing
