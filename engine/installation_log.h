#pragma once
// The installation log: the files an installation created, one absolute path per line, UTF-8
// without byte-order mark, CRLF after every line. Written at the end of every install run from the
// files that are there; read by the removal.

#include <windows.h>

#include <string>
#include <vector>

namespace lumivane {

// Program Files\Lumivane Software\Lumivane X4 Uninstaller.log; empty when there is no 64-bit
// Program Files folder.
std::wstring InstallationLogPath();

// The lines of a run's log, written from what is on the disk: each path of |lines| (the run's),
// then each of |earlier| (the earlier log's, whose files the run left in place), in their order
// and once, letter case aside, when it is a full path and names a file that is there. A file
// found missing has no line (a step's file taken away again, or one a rollback of the step's
// own removed), and neither has a relative path; a file that cannot be looked at keeps its line,
// so that the removal still tries it.
std::vector<std::string> LinesKeepingEarlierFiles(const std::vector<std::string>& lines,
                                                  const std::vector<std::wstring>& earlier);

// Writes |lines| to |path|, replacing the file only once they are all written. Returns 0 or the
// Windows error; the file at |path| is then left as it was.
[[nodiscard]] DWORD WriteLogFile(const std::wstring& path, const std::vector<std::string>& lines);

// The paths of the log at |path| in file order: lines end at a line feed, a carriage return
// before it is dropped, lines of fewer than two characters are skipped. Empty when unreadable.
std::vector<std::wstring> ReadInstallationLog(const std::wstring& path);
// The same into |paths|. Returns 0, or the Windows error of opening or reading the log
// (ERROR_FILE_NOT_FOUND when there is none).
[[nodiscard]] DWORD ReadInstallationLog(const std::wstring& path, std::vector<std::wstring>* paths);

}  // namespace lumivane
