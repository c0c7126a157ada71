// A small Windows program the tests under wine run beside numora.exe, on numora.exe's console (found by
// the program's name, attached with AttachConsole):
//   console_peek break NAME        sends the console's Ctrl-C event, as Ctrl-C in its window does;
//   console_peek read NAME FILE    writes the console's window into FILE (UTF-8): a first line
//                                  "COLUMNS ROWS CURSOR_COLUMN CURSOR_ROW VISIBLE", then each row's text
//                                  and, on the next line, its cells' attributes in two hex digits each;
//   console_peek type NAME TEXT    types TEXT (letters, digits, '\r' for Enter) into the console as key
//                                  records.
// It says "done" on standard output and exits 0, or names what failed and exits 1.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

DWORD ProcessNamed(const wchar_t* name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, name) == 0 && entry.th32ProcessID != GetCurrentProcessId()) found = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return found;
}

int Fail(const char* what) {
  std::printf("%s failed: error %lu\n", what, GetLastError());
  return 1;
}

std::string Utf8(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

int Read(const wchar_t* path) {
  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) return Fail("the console's screen");
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleCursorInfo(screen, &cursor);
  const SHORT columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  std::vector<CHAR_INFO> cells(static_cast<size_t>(columns) * rows);
  SMALL_RECT region = info.srWindow;
  if (!ReadConsoleOutputW(screen, cells.data(), COORD{columns, rows}, COORD{0, 0}, &region)) return Fail("ReadConsoleOutputW");
  std::string out = std::to_string(columns) + " " + std::to_string(rows) + " " +
                    std::to_string(info.dwCursorPosition.X - info.srWindow.Left) + " " +
                    std::to_string(info.dwCursorPosition.Y - info.srWindow.Top) + " " + (cursor.bVisible ? "1" : "0") + "\n";
  for (int row = 0; row < rows; ++row) {
    std::wstring text;
    std::string attributes;
    for (int column = 0; column < columns; ++column) {
      const CHAR_INFO& cell = cells[static_cast<size_t>(row) * columns + column];
      text += cell.Char.UnicodeChar == 0 ? L' ' : cell.Char.UnicodeChar;
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x", cell.Attributes & 0xFF);
      attributes += hex;
    }
    out += Utf8(text) + "\n" + attributes + "\n";
  }
  FILE* file = _wfopen(path, L"wb");
  if (file == nullptr) return Fail("the file");
  std::fwrite(out.data(), 1, out.size(), file);
  std::fclose(file);
  return 0;
}

int Type(const wchar_t* text) {
  HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return Fail("the console's input");
  for (const wchar_t* at = text; *at != 0; ++at) {
    INPUT_RECORD records[2] = {};
    for (int i = 0; i < 2; ++i) {
      records[i].EventType = KEY_EVENT;
      KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      key.bKeyDown = i == 0;
      key.wRepeatCount = 1;
      // Letters, digits and Enter: their virtual keys are their upper-case codes.
      const wchar_t upper = *at >= L'a' && *at <= L'z' ? static_cast<wchar_t>(*at - 32) : *at;
      key.wVirtualKeyCode = *at == L'\r' ? VK_RETURN : static_cast<WORD>(upper);
      key.uChar.UnicodeChar = *at;
      key.dwControlKeyState = *at >= L'A' && *at <= L'Z' ? SHIFT_PRESSED : 0;
    }
    DWORD written = 0;
    if (!WriteConsoleInputW(input, records, 2, &written)) return Fail("WriteConsoleInputW");
    Sleep(20);
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::printf("usage: console_peek break|read|type NAME [FILE|TEXT]\n");
    return 2;
  }
  const std::wstring command = argv[1];
  DWORD process = 0;
  for (int tries = 0; tries < 100 && process == 0; ++tries) {
    process = ProcessNamed(argv[2]);
    if (process == 0) Sleep(50);
  }
  if (process == 0) return Fail("finding the program");
  FreeConsole();
  if (!AttachConsole(process)) return Fail("AttachConsole");
  int status = 2;
  if (command == L"break") {
    SetConsoleCtrlHandler(nullptr, TRUE);  // this program itself takes no break
    status = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) ? 0 : Fail("GenerateConsoleCtrlEvent");
  } else if (command == L"read" && argc > 3) {
    status = Read(argv[3]);
  } else if (command == L"type" && argc > 3) {
    status = Type(argv[3]);
  }
  if (status == 0) std::printf("done\n");
  std::fflush(stdout);
  return status;
}
