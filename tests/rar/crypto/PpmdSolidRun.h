#pragma once
// A solid RAR 2.9 run for tests: no RAR-made solid archive can be read here (the fixtures' are
// encrypted), so the tests pack one with their own PPMd encoder, each entry going on with the
// model and window of the one before (unar 1.10 unpacks it to the same three files).

#include <vector>

#include "RarFixtureWriter.h"

namespace tarnwick::testing {

// Three entries with their packed data, for a solid RAR 3.x recipe: the second copies 40 bytes of
// the first, the third 50 bytes of the second, so each decodes right only after the one before.
std::vector<FixtureEntry> PpmdSolidRun();

}  // namespace tarnwick::testing
