// Sets the code pages of the console it runs in, output and input apart,
// then starts a program on that console with the standard handles it was
// given itself, and exits with the program's exit status. No shell command
// sets the two pages to different values.
//
// usage: code_pages.exe OUTPUT_PAGE INPUT_PAGE PROGRAM
#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 125;
  auto page = [](const wchar_t* text) {
    return static_cast<UINT>(std::wcstoul(text, nullptr, 10));
  };
  // Fails without a console, which the check must then not pass for.
  if (!SetConsoleOutputCP(page(argv[1])) || !SetConsoleCP(page(argv[2]))) return 124;
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::wstring command = std::wstring(L"\"") + argv[3] + L"\"";
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[3], command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                      &process)) {
    return 126;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
