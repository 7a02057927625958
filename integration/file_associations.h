#pragma once
// The product's ProgIDs and its Open-with entries for photo formats and its own document types.

#include <string>
#include <vector>

// The product's executable below the 64-bit Program Files folder, for a product name.
std::wstring ProductExecutablePath(const std::wstring& productName);

// Fills |list| with the 30 photo and camera-raw extensions, lower case, without the dot.
void AssociatedExtensions(std::vector<std::wstring>& list);

// Removes the Image and Sidecar ProgIDs and the Image Open-with values.
void RemoveFileAssociations();
