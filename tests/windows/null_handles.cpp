// Starts a program with some of its standard handles NULL, as Windows gives
// them to a program started without them, and exits with its exit status.
// Wine hands a shell's closed descriptors handles of its own, so this is the
// only way a test run from Linux can show a program a missing handle.
//
// usage: null_handles.exe STREAMS PROGRAM
//   STREAMS: the streams to leave NULL, any of the letters i, o and e
#include <windows.h>

#include <cwchar>

#include "tests/windows/run_program.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 125;
  const wchar_t* streams = argv[1];
  auto handle = [streams](wchar_t letter, DWORD which) {
    return std::wcschr(streams, letter) != nullptr ? nullptr : GetStdHandle(which);
  };
  return RunProgram(argv[2], handle(L'i', STD_INPUT_HANDLE), handle(L'o', STD_OUTPUT_HANDLE),
                    handle(L'e', STD_ERROR_HANDLE));
}
