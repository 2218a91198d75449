#pragma once
// The engine host: a program started in a hidden mode to run one engine (Engine.h) for one job
// (the GUI's tarnwick-engine-host, or a program that serves as its own host started again: see
// SetEngineHostProgram in EngineProcess.h), so that a crash, a hang or a memory bomb inside a
// library costs that job and nothing else. The host reads requests from the job and answers with
// entries and data (EngineWire.h); it runs with an address-space limit the job sets from what the
// archive declares it needs, and in a sandbox (EngineSandbox.h): it holds its socket and ring and
// nothing else, and reads its volumes from the job over the socket (NeedBytes); its standard input
// and output are /dev/null.

namespace tarnwick {

// The first argument that asks a program to serve as the engine host.
inline constexpr const char* kEngineHostArgument = "--tarnwick-engine-host";
inline constexpr int kEngineHostSocket = 3;
inline constexpr int kEngineHostRing = 4;  // the shared ring of entry data (EngineWire.h)

// Call first in main of every program that runs a job through an engine host, once every engine
// the program knows is registered (EngineRegistry.h). When the arguments ask for the host, serves
// one job on descriptors kEngineHostSocket and kEngineHostRing and ends the process; otherwise
// returns at once.
void RunEngineHostIfAsked(int argc, char** argv);

// False in builds whose sanitizer reserves more address space than any limit allows: there the
// host runs without its memory limit.
bool EngineHostLimitsMemory();

}  // namespace tarnwick
