#pragma once
// The removal of stale "manifest.xml" files that the product caches below its user folders.

#include <windows.h>

#include <string>

#include "platform/held_folder.h"

// Walks the folders below |folder| (not |folder| itself): deletes "manifest.xml" in each, and
// descends only into those that had none. Links (junctions, symbolic links) are never followed:
// the walk holds each folder it enters, reached without a link (see held_folder.h), skips the
// links it meets, and does nothing when a link lies on the way to |folder|.
void DeleteManifestsBelow(const std::wstring& folder);

// Whether the walk of DeleteManifestsBelow looks into a listed entry: a real folder, not a link,
// whose name does not begin with ".".
bool IsFolderToSearch(const HeldEntry& entry);

// Deletes the files of |folder| that match |pattern| (names beginning with "." excepted; a link
// goes as the link itself), adding their number to |count|. Returns 0 when one was deleted, 87 for
// a folder text shorter than 5 characters, 1168 when nothing matched, else the error of the last
// failed deletion.
[[nodiscard]] DWORD DeleteMatchingFiles(const std::wstring& folder, const std::wstring& pattern,
                                        int& count);
