#pragma once
// Facts about the Windows the installer runs on.

#include <optional>

namespace lumivane {

// True when the process runs under WOW64, that is on 64-bit Windows ("IsWow64Process" is looked
// up at run time). False when the function is missing or fails.
bool IsWow64();

// Lets tests act out 32-bit Windows (false) or restore the real answer (std::nullopt).
void SetWow64OverrideForTesting(std::optional<bool> isWow64);

}  // namespace lumivane
