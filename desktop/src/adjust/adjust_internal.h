#pragma once
// The tables the adjust module's files share.
#include "adjust.h"

namespace adjust::detail {
extern const std::array<AdjustmentDef, 16> TABLE;
extern const std::array<GradientPreset, 7> PRESETS;
} // namespace adjust::detail
