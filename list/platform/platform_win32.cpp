#include <windows.h>

#include <climits>
#include <cstring>
#include <cwchar>

#include "list/platform/platform.h"
#include "list/platform/platform_layers.h"
#include "list/platform/platform_testing.h"

namespace morvu {

namespace {

using layer::CopyNarrow;
using layer::Index;
using layer::kStreamCount;

// Each stream's standard handle, in the order of TStream.
constexpr DWORD kStandardHandles[kStreamCount] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE,
                                                  STD_ERROR_HANDLE};

layer::TStreams<HANDLE> streams;
const char* program_name = "?";

HANDLE HandleOf(TStream stream) noexcept {
  return streams.Of(stream);
}

HANDLE HandleOf(TFile file) noexcept {
  return layer::HandleOf<HANDLE>(file);
}

bool IsMissing(HANDLE handle) noexcept {
  return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

int LastCode() noexcept {
  return CodeFromSystemError(static_cast<int>(GetLastError()));
}

// ReadFile and WriteFile take at most a DWORD's worth at a time.
DWORD Chunk(std::size_t size) noexcept {
  constexpr std::size_t kMost = std::size_t{1} << 30;
  return static_cast<DWORD>(size < kMost ? size : kMost);
}

// The null device, told by the device type of its volume. The query is the
// native one ntdll exports; no Win32 call names the null device.
struct TDeviceInformation {
  ULONG DeviceType;
  ULONG Characteristics;
};
struct TIoStatus {
  union {
    LONG Status;
    void* Pointer;
  };
  ULONG_PTR Information;
};
using TQueryVolume = LONG(WINAPI*)(HANDLE, TIoStatus*, void*, ULONG, int);
constexpr int kFileFsDeviceInformation = 4;
constexpr ULONG kFileDeviceNull = 0x15;

bool IsNullDevice(HANDLE handle) noexcept {
  static const auto query = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    FARPROC found =
        ntdll != nullptr ? GetProcAddress(ntdll, "NtQueryVolumeInformationFile") : nullptr;
    return reinterpret_cast<TQueryVolume>(reinterpret_cast<void*>(found));
  }();
  if (query == nullptr) return false;
  TIoStatus status{};
  TDeviceInformation info{};
  return query(handle, &status, &info, sizeof info, kFileFsDeviceInformation) >= 0 &&
         info.DeviceType == kFileDeviceNull;
}

int Read(HANDLE handle, char* data, std::size_t size, std::size_t& count) noexcept {
  count = 0;
  DWORD n = 0;
  if (::ReadFile(handle, data, Chunk(size), &n, nullptr)) {
    count = n;
    return 0;
  }
  // A pipe whose writing end is closed is at its end, which is no failure.
  if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
  return LastCode();
}

int Close(HANDLE handle) noexcept {
  return CloseHandle(handle) ? 0 : LastCode();
}

// From the first character after the last separator of a path, "\" or "/".
const wchar_t* BaseName(const wchar_t* path) noexcept {
  const wchar_t* base = path;
  for (const wchar_t* at = path; *at != L'\0'; ++at) {
    if (*at == L'\\' || *at == L'/') base = at + 1;
  }
  return base;
}

// Static, like every buffer of the report, so that a failure can be reported
// on the smallest stack. A path may be as long as Windows' long paths are.
constexpr DWORD kLongestPath = 32768;
wchar_t path_buffer[kLongestPath];  // as the system gives it
wchar_t final_path[kLongestPath];   // the file's own, every link followed
wchar_t test_path[kLongestPath];
char utf8[kLongestFileName + 1];
wchar_t wide_text[kLongestReport];

// The name in UTF-8, the runtime's text for the report, cut to `size`.
void CopyName(const wchar_t* name, char* out, std::size_t size) noexcept {
  if (WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, nullptr, nullptr) == 0) {
    utf8[0] = '\0';
  }
  CopyNarrow(utf8, out, size);
}

// The name of the file `handle` is open on, without its directory, as the file
// system keeps it: not in the case it was asked for, nor its short alias, nor
// the name of a link to it.
bool FinalName(HANDLE handle, char* out, std::size_t size) noexcept {
  DWORD n = GetFinalPathNameByHandleW(handle, final_path, kLongestPath, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= kLongestPath) return false;
  CopyName(BaseName(final_path), out, size);
  return true;
}

HANDLE OpenToQuery(const wchar_t* path) noexcept {
  return CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

int CodeFromSystemError(int err) noexcept {
  if (int code = layer::TableCode(&TErrorEntry::WindowsCauses, err)) return code;
  // Windows' own numbers are the codes, but for the few that fall on a code of
  // the table's own, which must keep its one meaning.
  for (const TErrorEntry& entry : kErrorTable) {
    if (entry.Code == err) return kSystemCodeBase + err;
  }
  return err;
}

void StartPlatform(const char* name) noexcept {
  program_name = name;
  for (int index = 0; index < kStreamCount; ++index) {
    HANDLE handle = GetStdHandle(kStandardHandles[index]);
    streams.Handles[index] = handle;
    // A handle value that names nothing may be given to the next file opened;
    // it must not pose as a standard stream then.
    if (!IsMissing(handle) && GetFileType(handle) == FILE_TYPE_UNKNOWN &&
        GetLastError() == ERROR_INVALID_HANDLE) {
      streams.ClosedAtStart[index] = true;
    }
  }
}

TStreamKind StreamKind(TStream stream) noexcept {
  HANDLE handle = HandleOf(stream);
  if (streams.ClosedAtStart[Index(stream)] || IsMissing(handle)) return TStreamKind::Closed;
  SetLastError(NO_ERROR);
  switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR: {
      DWORD mode = 0;
      if (GetConsoleMode(handle, &mode)) return TStreamKind::Device;
      return IsNullDevice(handle) ? TStreamKind::NullDevice : TStreamKind::Device;
    }
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info{};
      if (!GetFileInformationByHandle(handle, &info)) return TStreamKind::File;
      return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TStreamKind::Other
                                                                     : TStreamKind::File;
    }
    case FILE_TYPE_PIPE:
      return TStreamKind::Pipe;
    default:
      break;
  }
  DWORD error = GetLastError();
  if (error == ERROR_INVALID_HANDLE) return TStreamKind::Closed;
  return error == NO_ERROR ? TStreamKind::Other : TStreamKind::Unknown;
}

int WriteAll(TStream stream, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    DWORD n = 0;
    if (!::WriteFile(HandleOf(stream), data, Chunk(size), &n, nullptr)) return LastCode();
    data += n;
    size -= n;
  }
  return 0;
}

void WriteUnchecked(TStream stream, const char* data, std::size_t size) noexcept {
  DWORD n = 0;
  ::WriteFile(HandleOf(stream), data, Chunk(size), &n, nullptr);
}

int ReadSome(TStream stream, char* data, std::size_t size, std::size_t& count) noexcept {
  int code = Read(HandleOf(stream), data, size, count);
  // Windows tells a read of a directory as an invalid function; what it means
  // is the access Linux denies with EISDIR, and the code is the same.
  if (code == ERROR_INVALID_FUNCTION && GetFileType(HandleOf(stream)) == FILE_TYPE_DISK) {
    return kCodeAccessDenied;
  }
  return code;
}

bool CanSeekBack(TStream stream) noexcept {
  LARGE_INTEGER at{};
  return SetFilePointerEx(HandleOf(stream), LARGE_INTEGER{}, &at, FILE_CURRENT) != 0;
}

int SeekBack(TStream stream, std::size_t count) noexcept {
  LARGE_INTEGER back{};
  back.QuadPart = -static_cast<LONGLONG>(count);
  return SetFilePointerEx(HandleOf(stream), back, nullptr, FILE_CURRENT) ? 0 : LastCode();
}

int CloseStream(TStream stream) noexcept {
  return Close(HandleOf(stream));
}

int OpenFileForReading(const char* name, TFile& file) noexcept {
  // Others may read the file meanwhile, but not write it, and a file someone
  // holds open for writing does not open.
  HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastCode();
  file.Handle = reinterpret_cast<std::intptr_t>(handle);
  return 0;
}

int ReadFromFile(TFile file, char* data, std::size_t size, std::size_t& count) noexcept {
  return Read(HandleOf(file), data, size, count);
}

int CloseFile(TFile file) noexcept {
  return Close(HandleOf(file));
}

int RegularFileSize(const char* name, std::uint64_t& size) noexcept {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(name, GetFileExInfoStandard, &data) == 0) return LastCode();
  if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return kNotARegularFile;
  }
  size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  return 0;
}

void SetExecutablePathForTest(const char* path) noexcept {
  test_path[0] = L'\0';
  if (path != nullptr) MultiByteToWideChar(CP_UTF8, 0, path, -1, test_path, kLongestPath);
}

void ExecutableName(char* out, std::size_t size) noexcept {
  // The module's path is spelled as the program was started by; the file it
  // leads to has the name to report. Both buffers are for the longest path,
  // so that a program in a deep folder still tells its own name.
  const wchar_t* path = test_path;
  if (test_path[0] == L'\0') {
    DWORD n = GetModuleFileNameW(nullptr, path_buffer, kLongestPath);
    if (n == 0 || n >= kLongestPath) return CopyNarrow(program_name, out, size);
    path = path_buffer;
  }
  HANDLE handle = OpenToQuery(path);
  if (handle != INVALID_HANDLE_VALUE) {
    bool found = FinalName(handle, out, size);
    CloseHandle(handle);
    if (found) return;
  }
  CopyName(BaseName(path), out, size);
}

std::size_t OffsetFromLoadAddress(const void* address) noexcept {
  // The module handle of the executable is the address it was loaded at.
  const auto* base = reinterpret_cast<const char*>(GetModuleHandleW(nullptr));
  return static_cast<std::size_t>(static_cast<const char*>(address) - base);
}

std::size_t ConsoleText(const char* text, std::size_t size, char* out,
                        std::size_t out_size) noexcept {
  if (out_size == 0) return 0;
  // The console's output code page, wherever standard error goes: a report
  // redirected to a file reads right when the file is shown on that console.
  // A process without a console has no page: 0, which as a page would be
  // CP_ACP, the ANSI one; it gets the OEM code page instead.
  UINT page = GetConsoleOutputCP();
  if (page == 0) page = CP_OEMCP;
  constexpr int kWide = sizeof wide_text / sizeof wide_text[0];
  int n = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(size < kWide ? size : kWide),
                              wide_text, kWide);
  int converted =
      n > 0 ? WideCharToMultiByte(page, 0, wide_text, n, out,
                                  static_cast<int>(out_size < INT_MAX ? out_size : INT_MAX),
                                  nullptr, nullptr)
            : 0;
  if (converted > 0) return static_cast<std::size_t>(converted);
  // Text that does not convert goes out as it is: a report must get out.
  return layer::CopyAsItIs(text, size, out, out_size);
}

std::uint64_t ClockReading() noexcept {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart);
}

void RedirectStream(TStream stream, TFile file) noexcept {
  int index = Index(stream);
  streams.Handles[index] =
      file.Handle != -1 ? HandleOf(file) : GetStdHandle(kStandardHandles[index]);
  streams.ClosedAtStart[index] = false;
}

}  // namespace morvu
