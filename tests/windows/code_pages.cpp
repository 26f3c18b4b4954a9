// Sets the code pages of the console it runs in, output and input apart,
// then starts a program on that console with the standard handles it was
// given itself, and exits with the program's exit status. No shell command
// sets the two pages to different values.
//
// usage: code_pages.exe OUTPUT_PAGE INPUT_PAGE PROGRAM
#include <windows.h>

#include <cwchar>

#include "tests/windows/run_program.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 125;
  auto page = [](const wchar_t* text) {
    return static_cast<UINT>(std::wcstoul(text, nullptr, 10));
  };
  // Fails without a console, which the check must then not pass for.
  if (!SetConsoleOutputCP(page(argv[1])) || !SetConsoleCP(page(argv[2]))) return 124;
  return RunProgram(argv[3], GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                    GetStdHandle(STD_ERROR_HANDLE));
}
