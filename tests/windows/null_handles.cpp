// Starts a program with some of its standard handles NULL, as Windows gives
// them to a program started without them, and exits with its exit status.
// Wine hands a shell's closed descriptors handles of its own, so this is the
// only way a test run from Linux can show a program a missing handle.
//
// usage: null_handles.exe STREAMS PROGRAM
//   STREAMS: the streams to leave NULL, any of the letters i, o and e
#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 125;
  const wchar_t* streams = argv[1];
  auto handle = [streams](wchar_t letter, DWORD which) {
    return std::wcschr(streams, letter) != nullptr ? nullptr : GetStdHandle(which);
  };
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = handle(L'i', STD_INPUT_HANDLE);
  start.hStdOutput = handle(L'o', STD_OUTPUT_HANDLE);
  start.hStdError = handle(L'e', STD_ERROR_HANDLE);
  std::wstring command = std::wstring(L"\"") + argv[2] + L"\"";
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[2], command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                      &process)) {
    return 126;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
