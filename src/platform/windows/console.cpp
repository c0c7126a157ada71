// The console session: the modes found at start kept and the program's modes set, the control handler
// (Ctrl-C and Ctrl-Break as the break, the window closed, logoff and shutdown), and the console given
// back as found.
#include "platform/windows/console.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "errors/run_time_error.h"
#include "platform/vt/renderer.h"

namespace {

// "Error during run-time initialization".
constexpr ErrorKey kInitializationFailed{kStartupGroup, 1};

// The exit status of a program ended by Ctrl-C while it read no keys (as a shell tells SIGINT on Linux).
constexpr UINT kBreakExitStatus = 130;

constexpr SHORT kWidestBuffer = 32767;

// The bell as wine's Beep sounds it.
constexpr DWORD kBellHertz = 800;
constexpr DWORD kBellMs = 100;

// Ends the start-up with "Error during run-time initialization", what failed and Windows' own words for it
// (read right after the failing call) on standard error.
[[noreturn]] void RaiseConsoleFailure(const char* what) {
  const DWORD error = GetLastError();
  RaiseError(kInitializationFailed, std::string(what) + ": " + SystemMessage(error));
}

// The console as found, and what the program set on it.
struct ConsoleState {
  HANDLE input = nullptr;    // the console's input, when standard input is the console
  HANDLE display = nullptr;  // the console screen the display is drawn on
  HANDLE breaks = nullptr;   // set by the control handler for a Ctrl-C or Ctrl-Break
  DWORD input_mode = 0;
  DWORD display_mode = 0;
  UINT output_code_page = 0;
  CONSOLE_CURSOR_INFO cursor{};
  bool cursor_found = false;
  COORD buffer_size{};       // the screen buffer's size, when the program widened it (under wine)
  bool buffer_widened = false;
  bool under_wine = false;
  std::string_view restore;  // the renderer's restore sequence (a constant)
};

ConsoleState state;
std::mutex restore_lock;
std::atomic<bool> session_open{false};
bool exit_handler_registered = false;

// The control handler: the break while keys are read, the console given back before the window closes.
BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (session_open.load() && state.input != nullptr) {
        NoteConsoleBreak(event == CTRL_BREAK_EVENT);
        SetEvent(state.breaks);
        return TRUE;
      }
      RestoreWindowsConsole();
      ExitProcess(kBreakExitStatus);
    default:  // the window closed, logoff, shutdown: the default handler then ends the program
      RestoreWindowsConsole();
      return FALSE;
  }
}

// The size of a console screen's window in cells.
std::optional<std::pair<int, int>> WindowSize(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (screen == nullptr || !GetConsoleScreenBufferInfo(screen, &info)) return std::nullopt;
  return std::pair{info.srWindow.Bottom - info.srWindow.Top + 1, info.srWindow.Right - info.srWindow.Left + 1};
}

// The display's geometry for a window of that size: mode 9 wants at least 80 by 24.
DisplayGeometry GeometryFor(int rows, int columns) {
  DisplayGeometry geometry{rows, columns, columns >= kGridColumns && rows >= kGridRows - 1};
  if (!geometry.mode9_capable) {
    geometry.incapable_cause = "the console window is " + std::to_string(columns) + "x" + std::to_string(rows) +
                               "; NUMORA needs at least " + std::to_string(kGridColumns) + "x" +
                               std::to_string(kGridRows - 1);
  }
  return geometry;
}

// The console screen of the display: standard output when it is the console, else the console of
// standard input opened for writing; nullptr for none.
HANDLE FindDisplay(bool stdin_is_console, bool stdout_is_console) {
  if (stdout_is_console) return GetStdHandle(STD_OUTPUT_HANDLE);
  if (!stdin_is_console) return nullptr;
  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  return screen == INVALID_HANDLE_VALUE ? nullptr : screen;
}

// True when the program runs under wine rather than on Windows itself.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Wine's console on a Unix terminal keeps a cell of its own for every character written, the bytes of
// escape sequences included, and starts a new row (a line end on the terminal) where its buffer's width
// is reached. Under wine the screen buffer is made as wide as it can be, so that the terminal gets the
// display's bytes as they are; it is given back at the end.
void WidenForWine(HANDLE display) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!state.under_wine || !GetConsoleScreenBufferInfo(display, &info)) return;
  state.buffer_size = info.dwSize;
  state.buffer_widened = SetConsoleScreenBufferSize(display, COORD{kWidestBuffer, info.dwSize.Y}) != 0;
}

// Wine's console keeps what the display wrote as text of its own and would draw it again on the terminal
// given back (with a cause on standard error, say): under wine its cells are made blank and its cursor put
// at the top left while the program's screen is still shown.
void ForgetForWine(HANDLE display) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(display, &info)) return;
  DWORD written = 0;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  FillConsoleOutputCharacterW(display, L' ', cells, COORD{0, 0}, &written);
  SetConsoleCursorPosition(display, COORD{0, 0});
}

// Keeps the modes found and sets the program's: VT output without the newline's carriage return, UTF-8
// output, key records with Ctrl-C as a key and window-size records.
void EnterProgramModes() {
  if (state.display != nullptr) {
    if (!GetConsoleMode(state.display, &state.display_mode)) {
      RaiseConsoleFailure("the console screen's mode cannot be read");
    }
    state.output_code_page = GetConsoleOutputCP();
    state.cursor_found = GetConsoleCursorInfo(state.display, &state.cursor);
    // The display shows and hides the cursor with its own sequences; the console's own flag stays off, so
    // that the console adds no showing of its own after each write.
    if (state.cursor_found) {
      CONSOLE_CURSOR_INFO hidden{state.cursor.dwSize, FALSE};
      SetConsoleCursorInfo(state.display, &hidden);
    }
    WidenForWine(state.display);
    DWORD mode = state.display_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT |
                 ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;
    if (!SetConsoleMode(state.display, mode)) {
      RaiseError(kInitializationFailed, "the console cannot show VT sequences; NUMORA needs Windows 10 or later");
    }
    SetConsoleOutputCP(CP_UTF8);
  }
  if (state.input != nullptr) {
    DWORD mode = ENABLE_WINDOW_INPUT | (state.input_mode & (ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE |
                                                            ENABLE_INSERT_MODE));
    if (!SetConsoleMode(state.input, mode)) RaiseConsoleFailure("the console's input mode cannot be set");
    // Wine's console takes its terminal's keys (echo off, keys as records) at the first look at the input;
    // one look now, before anything is drawn, so that keys typed meanwhile are neither echoed nor lost.
    INPUT_RECORD first{};
    DWORD count = 0;
    PeekConsoleInputW(state.input, &first, 1, &count);
  }
}

}  // namespace

bool ConsoleSink::Send(std::string_view bytes) {
  std::wstring wide = WideFromUtf8(bytes);
  // Wine's console leaves out the blanks at the end of a write (its own row ends there), which would leave
  // the cursor short of its place: under wine every write ends with a sequence that changes nothing the
  // display draws (normal intensity; the display never draws bold).
  if (under_wine_) wide += L"\x1b[22m";
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    // Wine's console drops the bell from what is written; its Beep rings the terminal's bell.
    size_t bell = under_wine_ ? rest.find(L'\a') : std::wstring_view::npos;
    std::wstring_view piece = rest.substr(0, bell);
    if (!WriteWhole(piece)) return false;
    rest.remove_prefix(piece.size());
    if (bell != std::wstring_view::npos) {
      Beep(kBellHertz, kBellMs);
      rest.remove_prefix(1);
    }
  }
  return true;
}

bool ConsoleSink::WriteWhole(std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(display_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

ConsoleFound WindowsConsole::Open() {
  ConsoleFound found;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD input_mode = 0, output_mode = 0;
  found.stdin_is_console = GetConsoleMode(input, &input_mode) != 0;
  found.stdout_is_console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &output_mode) != 0;
  HANDLE display = FindDisplay(found.stdin_is_console, found.stdout_is_console);
  auto [rows, columns] = WindowSize(display).value_or(std::pair{kGridRows, kGridColumns});
  found.render = RenderOptionsFor(rows, columns, TerminalTraits{nullptr, "truecolor", std::getenv("NO_COLOR"), true});
  if (display != nullptr) found.geometry = GeometryFor(rows, columns);
  if (display == nullptr && !found.stdin_is_console) return found;  // no console: 80 by 25, nothing to set up

  RestoreWindowsConsole();  // a session opened again gives the earlier one back first
  state.input = found.stdin_is_console ? input : nullptr;
  state.input_mode = input_mode;
  state.display = display;
  state.restore = DisplayRestoreSequence(found.render);
  state.under_wine = UnderWine();
  if (state.breaks == nullptr) state.breaks = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  if (!exit_handler_registered) exit_handler_registered = std::atexit(RestoreWindowsConsole) == 0;
  session_open.store(true);
  EnterProgramModes();
  if (display != nullptr) {
    sink_.emplace(display, state.under_wine);
    if (!sink_->Send(DisplayStartSequence(found.render))) RaiseConsoleFailure("the console screen cannot be written");
  }
  if (state.input != nullptr) console_keys_ = std::make_unique<ConsoleKeys>(state.input, display, state.breaks);
  return found;
}

void WindowsConsole::Restore() { RestoreWindowsConsole(); }

void RestoreWindowsConsole() {
  std::lock_guard<std::mutex> hold(restore_lock);
  if (!session_open.exchange(false)) return;
  if (state.display != nullptr) {
    // A display that can no longer be written is given back as far as it can be.
    if (state.under_wine) ForgetForWine(state.display);
    ConsoleSink(state.display, state.under_wine).Send(state.restore);
    // The terminal given back has its cursor at the start of a row; wine's cursor goes there too.
    if (state.under_wine) SetConsoleCursorPosition(state.display, COORD{0, 0});
    if (state.buffer_widened) SetConsoleScreenBufferSize(state.display, state.buffer_size);
    state.buffer_widened = false;
    if (state.cursor_found) SetConsoleCursorInfo(state.display, &state.cursor);
    SetConsoleMode(state.display, state.display_mode);
    if (state.output_code_page != 0) SetConsoleOutputCP(state.output_code_page);
  }
  if (state.input != nullptr) SetConsoleMode(state.input, state.input_mode);
}
