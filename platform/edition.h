#pragma once
// The build's edition: the standard product, or the Chinese edition made with the edition tag
// "zh_CN".

#include <optional>

namespace lumivane {

// True in the Chinese edition.
bool IsChineseEdition();

// Lets tests act out either edition (true or false) or restore the build's own (std::nullopt).
void SetChineseEditionForTesting(std::optional<bool> chinese);

}  // namespace lumivane
