#include "rar/ppmd/RarPpmd.h"

namespace tarnwick::rar29 {

struct RarPpmd::Model {};

RarPpmd::RarPpmd() = default;
RarPpmd::~RarPpmd() = default;

PpmdStart RarPpmd::StartBlock(ByteSource&, int&) { return PpmdStart::Corrupt; }

int RarPpmd::DecodeByte(ByteSource&) { return -1; }

void RarPpmd::Forget() { m_model.reset(); }

}  // namespace tarnwick::rar29
