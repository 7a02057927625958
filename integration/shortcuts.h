#pragma once
// The shortcuts that start the product, and their record below the installation key.

#include <string>
#include <vector>

// The names of the application list ("Lumivane X4").
std::vector<std::wstring> ProductList();

// Deletes every recorded shortcut file, then the record.
void RemoveShortcuts();
