// Starts PROGRAM with the given standard handles, waits for it and returns
// its exit status: 126 when it cannot be started. Shared by the test
// launchers that set up what a program meets before it starts.
#pragma once

#include <windows.h>

#include <string>

inline int RunProgram(const wchar_t* program, HANDLE in, HANDLE out, HANDLE err) {
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = in;
  start.hStdOutput = out;
  start.hStdError = err;
  std::wstring command = std::wstring(L"\"") + program + L"\"";
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                      &process)) {
    return 126;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
