#pragma once
// The test writer's side of RAR 1.5-4.x Unicode names: the name field a header flagged for a
// Unicode name holds (the byte form, a zero byte, the coded UTF-16 form). It codes the way RAR
// does: runs copied from the byte form wherever they fit, with a correction when the byte form
// is in a code page whose letters sit at a fixed distance from their Unicode values.

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::testing {

// legacyName: the name's bytes in the creator's code page; name: the same name in UTF-8. Both
// with the separators the header stores.
std::vector<std::uint8_t> RarUnicodeNameField(const std::string& legacyName,
                                              const std::string& name);

}  // namespace tarnwick::testing
