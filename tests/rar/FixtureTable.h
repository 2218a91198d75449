#pragma once
// The shared RAR fixtures' manifest as the tests read it: one record per archive or volume set.

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick::testing {

namespace fs = std::filesystem;

inline const fs::path kRarFixtures = fs::path(TARNWICK_SHARED_FIXTURES) / "rar";

struct FixtureRecord {
    std::string status;
    std::string first;
    std::vector<std::string> volumes;
    std::map<std::string, std::string> files;  // path -> sha256 or "symlink:target"
};

// A record named by its first volume in a test's name and messages.
inline void PrintTo(const FixtureRecord& record, std::ostream* out) {
    *out << record.first;
}

// The manifest's records, keyed by first volume; empty when the fixtures are absent. The manifest
// is read now, through manifest_to_table.py, which flattens it to one line per expected file:
// "status<TAB>first volume<TAB>volumes (space separated)<TAB>path<TAB>sha256 or symlink:target".
inline std::map<std::string, FixtureRecord> ReadFixtureTable() {
    std::map<std::string, FixtureRecord> records;
    const fs::path manifest = kRarFixtures / "manifest.json";
    if (!fs::exists(manifest)) return records;
    const std::string command =
        "python3 '" TARNWICK_MANIFEST_TO_TABLE "' '" + manifest.string() + "' -";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string table;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
        table.append(buffer, got);
    }
    if (::pclose(pipe.release()) != 0) throw std::runtime_error("cannot read " + manifest.string());
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        for (std::string field; std::getline(stream, field, '\t');) fields.push_back(field);
        fields.resize(5);
        FixtureRecord& record = records[fields[1]];
        record.status = fields[0];
        record.first = fields[1];
        record.volumes.clear();
        std::stringstream volumes(fields[2]);
        for (std::string volume; volumes >> volume;) record.volumes.push_back(volume);
        if (!fields[3].empty()) record.files[fields[3]] = fields[4];
    }
    return records;
}

}  // namespace tarnwick::testing
