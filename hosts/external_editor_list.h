#pragma once
// The product's own list of external editors, "ExternalEditors.csv" in the all-users
// application-data folder below "Quarnel" and "Lumivane X4": UTF-8, one editor per line.

#include <string>

// The full path of the list, creating its two folders when they are missing.
std::wstring ExternalEditorListPath();
