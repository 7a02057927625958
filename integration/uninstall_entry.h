#pragma once
// The product's entry in the Windows list of installed programs.

// Deletes the uninstall entry with everything below it (64-bit view).
void RemoveUninstallEntry();
