#include "unpack/UnpackRun.h"

#include <cerrno>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "output/DiskWriter.h"
#include "text/UiText.h"
#include "unpack/OlderFiles.h"
#include "unpack/Piece.h"
#include "unpack/RunSpace.h"
#include "unpack/WriterPool.h"

namespace tarnwick {
namespace {

// An entry's bytes are read in pieces this large: a large file costs a hand-over, a write and a
// move of the bar per piece, and a piece still fits the processor's cache for its CRC.
constexpr std::size_t kBlockSize = 256 * 1024;
// A smaller piece is copied for the writing thread; a larger one goes over in its own buffer.
constexpr std::size_t kSmallestPieceHandedOver = 32 * 1024;
// A symbolic link whose target is its entry's bytes is read into memory first; no file system
// takes a target anywhere near this long.
constexpr std::size_t kLongestLinkTarget = 64 * 1024;

EntryAttributes AttributesOf(const SourceEntry& entry) {
    EntryAttributes attributes;
    if (entry.permissions) attributes.permissions = *entry.permissions & 0777;
    attributes.modified = entry.modified;
    return attributes;
}

// A folder entry for the destination itself ("./", as bsdtar stores it): nothing to make.
bool NamesTheDestination(const SourceEntry& entry) {
    if (entry.kind != EntryKind::Folder) return false;
    std::string_view rest = entry.name;
    for (;;) {
        const std::size_t end =
            rest.find_first_of(entry.policy.backslashSeparatesFolders ? "/\\" : "/");
        const std::string_view component = rest.substr(0, end);
        if (!component.empty() && component != ".") return false;
        if (end == std::string_view::npos) return true;
        rest.remove_prefix(end + 1);
    }
}

// A job that cannot fit and a disk that fails as a whole end the run; what one entry asked for
// and could not have (a name, a link, a folder, its bytes) costs that entry only.
bool EndsTheRun(const OutputFailure& failure) {
    return failure.DiskWide();
}

// An entry's bytes may not run past the size its header declares: the free-space check counted
// that size, and a reader or an engine host that sends more is not believed.
void HoldToDeclaredSize(const SourceEntry& entry, const std::string& fullPath, std::int64_t before,
                        std::size_t got) {
    const std::int64_t left = entry.size - before;  // never below 0 once the entry has begun
    if (entry.size >= 0 && static_cast<std::uint64_t>(got) <= static_cast<std::uint64_t>(left)) {
        return;
    }
    RaiseOutputError(
        OutputStep::Oversized, fullPath, 0,
        FillPlaceholders(UiText("Output", "more data than its header declares (%1 bytes)"),
                         {std::to_string(entry.size)}));
}

// How many threads write files beside the reading thread; 0: the reading thread writes them.
int WritingThreads(const OutputSettings& settings) {
    const int workers = settings.workers > 0                      ? settings.workers
                        : std::thread::hardware_concurrency() > 1 ? 2
                                                                  : 1;
    return workers > 1 ? workers : 0;
}

class Run final : public SourceStart {
public:
    explicit Run(const UnpackRequest& request)
        : m_request(request), m_olderFiles(request.settings.trash) {}

    UnpackResult Go(EntrySource& source) {
        try {
            m_writer.emplace(m_request.destination, [this](int folder, const std::string& name,
                                                           const std::string& fullPath, int newFile,
                                                           const WrittenFiles& written) {
                m_olderFiles.MakeWay(folder, name, fullPath, newFile, written);
            });
            m_space.emplace(*m_writer, m_request.settings.freeSpace, m_request.outputBytes);
            if (const int threads = WritingThreads(m_request.settings); threads > 0) {
                m_writers.emplace(*m_writer, threads,
                                  [](const OutputFailure& failure) { return EndsTheRun(failure); });
            }
        } catch (const OutputError& error) {
            Refuse(error.Failure(), {});
            return m_result;
        }
        try {
            Walk(source);
        } catch (...) {
            WindUp(source);
            throw;
        }
        WindUp(source);
        return m_result;
    }

    const std::string& Password() const override { return m_request.password; }

    void CountOutput(std::int64_t bytes) override { m_space->CountOutput(bytes); }

private:
    bool Stopped() const { return m_request.cancel || m_stopped; }

    void Walk(EntrySource& source) {
        if (source.Start(*this) == Outcome::Fatal) {
            m_result.outcome = Outcome::Fatal;
            return;
        }
        try {
            m_space->CheckOutput();
        } catch (const OutputError& error) {
            Refuse(error.Failure(), {});
            return;
        }
        while (!Stopped()) {
            SourceEntry entry;
            Outcome outcome = source.Next(entry);
            if (outcome == Outcome::Ok) outcome = Write(source, entry);
            if (outcome == Outcome::End) break;
            if (outcome == Outcome::Fatal) {
                m_result.outcome = Outcome::Fatal;
                break;
            }
        }
    }

    // Ok, Failed (the entry is lost) or Fatal.
    Outcome Write(EntrySource& source, const SourceEntry& entry) {
        if (NamesTheDestination(entry)) return Outcome::Ok;
        // folders, links and copies may lean on files handed over: those are placed first
        if (entry.kind != EntryKind::File && Settle(true) == Outcome::Fatal) return Outcome::Fatal;
        try {
            const OutputPath path = m_writer->Resolve(entry.name, entry.policy);
            switch (entry.kind) {
                case EntryKind::Folder:
                    m_writer->MakeFolder(path, entry.modified);
                    return Outcome::Ok;
                case EntryKind::Hardlink:
                    m_writer->MakeHardlink(path, entry.linkTarget, entry.policy);
                    break;
                case EntryKind::FileCopy: {
                    const std::int64_t bytes = m_writer->CopyFile(
                        path, entry.linkTarget, entry.policy, AttributesOf(entry));
                    Advance(bytes);
                    break;
                }
                case EntryKind::Symlink:
                    if (const Outcome read = WriteSymlink(source, entry, path); read != Outcome::Ok)
                        return read;
                    break;
                case EntryKind::File:
                    if (m_writers) return HandOver(source, entry, path);
                    if (const Outcome read = WriteFile(source, entry, path); read != Outcome::Ok)
                        return read;
                    break;
            }
            Placed(path.fullPath);
            return Outcome::Ok;
        } catch (const OutputError& error) {
            return Refuse(error.Failure(), entry);
        }
    }

    // Hands the entry's bytes to `take` piece by piece, each counted on the bar first. Raises
    // Oversized, before `take` sees them, for bytes past the entry's declared size.
    template <typename Take>
    Outcome ReadEntry(EntrySource& source, const SourceEntry& entry, const OutputPath& path,
                      Take take) {
        for (std::int64_t taken = 0;;) {
            std::size_t got = 0;
            if (const Outcome outcome = source.Read(m_buffer, got); outcome != Outcome::Ok) {
                return outcome;
            }
            if (got == 0) return Outcome::Ok;
            HoldToDeclaredSize(entry, path.fullPath, taken, got);
            taken += static_cast<std::int64_t>(got);
            if (!Advance(static_cast<std::int64_t>(got))) return Outcome::Failed;
            take(m_buffer.data(), got);
        }
    }

    Outcome WriteFile(EntrySource& source, const SourceEntry& entry, const OutputPath& path) {
        auto file = m_writer->BeginFile(path, AttributesOf(entry));
        // an unfinished file goes with `file`
        const Outcome outcome =
            ReadEntry(source, entry, path,
                      [&](const char* data, std::size_t size) { file->Write(data, size); });
        if (outcome != Outcome::Ok) return outcome;
        file->Commit();
        return Outcome::Ok;
    }

    // A writing thread writes the file while this thread reads the entry's bytes, and goes on
    // with the next entry; the file is placed once its entry's checks have passed.
    Outcome HandOver(EntrySource& source, const SourceEntry& entry, const OutputPath& path) {
        if (Settle(false) == Outcome::Fatal) return Outcome::Fatal;
        m_writers->Begin(entry, path, AttributesOf(entry));
        Outcome outcome = Outcome::Ok;
        try {
            outcome = ReadEntry(source, entry, path, [&](const char* data, std::size_t size) {
                if (size < kSmallestPieceHandedOver) return m_writers->Write(data, size);
                // a large piece is handed over whole (it is m_buffer's), and reading goes on
                // into a spare buffer
                Piece piece = std::exchange(m_buffer, m_writers->SpareBuffer());
                m_buffer.resize(kBlockSize);
                piece.resize(size);
                m_writers->Write(std::move(piece));
            });
        } catch (...) {
            m_writers->Abandon();
            throw;
        }
        if (outcome != Outcome::Ok) {
            m_writers->Abandon();
            return outcome;
        }
        m_writers->Commit();
        return Outcome::Ok;
    }

    // Tells the events, in archive order, what became of the files the writing threads have
    // finished; of every file handed over when `all`. Fatal when one of them ended the run.
    Outcome Settle(bool all) {
        if (!m_writers) return Outcome::Ok;
        Outcome outcome = Outcome::Ok;
        for (const auto& done : m_writers->TakeDone(all)) {
            if (!done.failure) {
                Placed(done.fullPath);
            } else if (Report(*done.failure, done.entry) == Outcome::Fatal) {
                outcome = Outcome::Fatal;
            }
        }
        return outcome;
    }

    Outcome WriteSymlink(EntrySource& source, const SourceEntry& entry, const OutputPath& path) {
        std::string target = entry.linkTarget;
        if (target.empty()) {  // the target is the entry's bytes
            const Outcome outcome =
                ReadEntry(source, entry, path, [&](const char* data, std::size_t size) {
                    target.append(data, size);
                    if (target.size() > kLongestLinkTarget) {
                        RaiseOutputError(OutputStep::CreateFile, path.fullPath, ENAMETOOLONG);
                    }
                });
            if (outcome != Outcome::Ok) return outcome;
        }
        m_writer->MakeSymlink(path, target, entry.modified);
        return Outcome::Ok;
    }

    bool Advance(std::int64_t bytes) {
        if (!Stopped() && !m_request.events.Progress(bytes)) m_stopped = true;
        return !Stopped();
    }

    void Placed(const std::string& fullPath) {
        ++m_result.entriesWritten;
        m_request.events.Written(fullPath);
    }

    // After what the writing threads had before it, which may have ended the run already.
    Outcome Refuse(const OutputFailure& failure, const SourceEntry& entry) {
        if (Settle(true) == Outcome::Fatal) return Outcome::Fatal;
        return Report(failure, entry);
    }

    Outcome Report(const OutputFailure& failure, const SourceEntry& entry) {
        const bool fatal = EndsTheRun(failure) || !m_writer;
        m_request.events.Refused(failure, entry, fatal);
        if (!fatal) return Outcome::Failed;
        m_result.outcome = Outcome::Fatal;
        return Outcome::Fatal;
    }

    // What every run ends with, whatever ended it.
    void WindUp(const EntrySource& source) {
        if (!m_writer) return;
        if (m_writers) {
            // files read to their end before a cancel are placed, as with one worker
            Settle(true);
            m_writers.reset();
        }
        m_result.cancelled = Stopped();
        if (m_result.cancelled || source.StoppedForPassword()) m_writer->RemoveEmptyFoldersMade();
        m_writer->Finish();
        m_result.setAside = m_olderFiles.SetAside();
    }

    const UnpackRequest& m_request;
    OlderFiles m_olderFiles;
    std::optional<DiskWriter> m_writer;
    std::optional<RunSpace> m_space;
    std::optional<WriterPool> m_writers;  // the writing threads, when there are any
    Piece m_buffer = Piece(kBlockSize);
    bool m_stopped = false;  // the events asked to stop
    UnpackResult m_result;
};

}  // namespace

UnpackResult Unpack(EntrySource& source, const UnpackRequest& request) {
    return Run(request).Go(source);
}

}  // namespace tarnwick
