#pragma once
// What a RAR entry source (RarEntrySource.h) asks of the run that reads it: the volume set, the
// catalogue's messages and exit codes, said at once so that they keep their place among the
// output's, the bar, the password hook and the engine started where the settings say. The driver
// answers them (UnrarDriver.h). A hook that ends the run throws RarExit; the source catches it at
// its edge, so none crosses into the unpack run.

#include <cstdint>
#include <memory>
#include <string>

#include "host/Engine.h"
#include "rar/RarCatalogue.h"
#include "rar/RarEngine.h"
#include "rar/RarExitCode.h"

namespace tarnwick {

class RarSourceHooks {
public:
    virtual ~RarSourceHooks() = default;

    // The volumes of the set that starts at first, their headers read; a missing one reported.
    virtual VolumeSet CollectVolumes(const std::string& first) = 0;
    // A message of the catalogue whose one argument is subject (a name, a path, a reason).
    virtual void Report(RarMessage id, const std::string& subject) = 0;
    // The archive needs a RAR version this program cannot unpack.
    virtual void ReportVersionNeeded(int major, int minor) = 0;
    // A line of its own among the job's errors.
    virtual void AddError(std::string text) = 0;
    virtual void RecordExitCode(RarExitCode code) = 0;
    // Ends the run for a password not given.
    [[noreturn]] virtual void PasswordNeeded() = 0;
    // The volume now being read, when it is another than before.
    virtual void VolumeOpened(const std::string& path) = 0;
    // The bar: more to do (what encrypted headers hid, an archive read to lay it out), and
    // bytes done.
    virtual void AddToTotal(std::int64_t bytes) = 0;
    virtual void Advance(std::int64_t bytes) = 0;
    // The engine of that kind over source, where the settings say it runs; null when it cannot
    // be opened.
    virtual std::unique_ptr<Engine> StartEngine(const RarEngineKind& kind, EngineSource source) = 0;
};

}  // namespace tarnwick
