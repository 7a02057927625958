// A process for the process-list tests to find: signals the event named on its command line once
// it runs, then waits until the test terminates it.

#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 1;
  HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]);
  if (!ready) return 2;
  SetEvent(ready);
  CloseHandle(ready);
  Sleep(INFINITE);
  return 0;
}
