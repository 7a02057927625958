#pragma once
// The system's list of file operations pending until the next restart.

#include <string>

// Withdraws every pending pair whose source or destination names |productName|. Returns 0.
int CancelPendingFileOperations(const std::wstring& productName);
