#pragma once
// The engine host: the program started again in a hidden mode to run one engine (Engine.h) for
// one job, so that a crash, a hang or a memory bomb inside a library costs that job and nothing
// else. The host reads requests from the job and answers with entries and data (EngineWire.h); it
// runs with an address-space limit the job sets from what the archive declares it needs, and in
// a sandbox (EngineSandbox.h): it reads its volumes from descriptors the job opened for it, and
// its standard input and output are /dev/null.

namespace tarnwick {

// The first argument that asks a program to serve as the engine host.
inline constexpr const char* kEngineHostArgument = "--tarnwick-engine-host";
inline constexpr int kEngineHostSocket = 3;
inline constexpr int kEngineHostRing = 4;  // the shared ring of entry data (EngineWire.h)
// Volume i of the set, opened read-only by the job, is descriptor kEngineHostVolumes + i; the
// host is started with the set's size as the argument after kEngineHostArgument. A volume the job
// could not open leaves its number closed, so the engine meets the failure where it met it before.
inline constexpr int kEngineHostVolumes = 5;

// Call first in main of every program that runs a job through an engine host, once every engine
// the program knows is registered (EngineRegistry.h). When the arguments ask for the host, serves
// one job on descriptors kEngineHostSocket, kEngineHostRing and its volumes' and ends the process;
// otherwise returns at once.
void RunEngineHostIfAsked(int argc, char** argv);

// False in builds whose sanitizer reserves more address space than any limit allows: there the
// host runs without its memory limit.
bool EngineHostLimitsMemory();

}  // namespace tarnwick
