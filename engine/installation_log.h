#pragma once
// The installation log: the files an installation created, one absolute path per line, UTF-8
// without byte-order mark, CRLF after every line. Written at the end of every install run; read
// by the removal.

#include <string>
#include <vector>

namespace lumivane {

// Program Files\Lumivane Software\Lumivane X4 Uninstaller.log; empty when there is no 64-bit
// Program Files folder.
std::wstring InstallationLogPath();

// The lines of the log of a run that ended before its last step, which may have left files of the
// earlier installation in place: |lines| as they are, then each path of |earlier| (the earlier
// log's) in its order that names an existing file and is not named yet, letter case aside.
std::vector<std::string> LinesKeepingEarlierFiles(const std::vector<std::string>& lines,
                                                  const std::vector<std::wstring>& earlier);

// Writes |lines| to |path|, replacing the file. Returns false when it could not be written whole
// (nothing is written when it cannot be created).
bool WriteLogFile(const std::wstring& path, const std::vector<std::string>& lines);

// The paths of the log at |path| in file order: lines end at a line feed, a carriage return
// before it is dropped, lines of fewer than two characters are skipped. Empty when unreadable.
std::vector<std::wstring> ReadInstallationLog(const std::wstring& path);

}  // namespace lumivane
