// The console session: the modes found at start kept and the program's modes set, the display chosen once
// (VT bytes where the console acts on them, else its cells), the control handler (Ctrl-C and Ctrl-Break
// as the break, the window closed), and the console given back as found.
#include "platform/windows/console.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/shared/vt/renderer.h"
#include "platform/windows/console_break.h"

namespace {

// The exit status of a program ended by Ctrl-C (as a shell tells SIGINT on Linux), when the control
// handler has to end it itself.
constexpr UINT kBreakExitStatus = 130;

// How long the control handler waits for the main thread to take the break before it gives the console
// back and ends the program itself (the main thread is then stuck, in a write that does not end), and
// how often it wakes the main thread's read of redirected input meanwhile.
constexpr DWORD kBreakAnswerMs = 1000;
constexpr DWORD kBreakWakeMs = 20;
// How long a restore from the control handler waits for a write of the display in progress.
constexpr auto kRestoreWaitForWrite = std::chrono::milliseconds(500);

constexpr SHORT kWidestBuffer = 32767;

// The environment variable that makes the display draw the console's cells even where the console acts
// on VT sequences (a troubleshooting switch; the tests run the screens through both displays with it).
constexpr char kDisplayChoice[] = "NUMORA_CONSOLE";

// Why the console could not be set up: what failed and Windows' own words for it (read right after the
// failing call).
std::string ConsoleFailure(const char* what) {
  const DWORD error = GetLastError();
  return std::string(what) + ": " + SystemMessage(error);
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
  bool cells = false;        // the display draws the console's cells, not VT bytes
  ScreenBufferCopy found_buffer;  // the screen buffer found, written back at the end (cells)
  std::string_view restore;  // the renderer's restore sequence (a constant)
};

ConsoleState state;
// Held by every write of the display and by the restore: a restore from the control handler's thread
// never meets a write half done, and no write follows it.
std::timed_mutex console_lock;
std::atomic<bool> session_open{false};
bool exit_handler_registered = false;

// The break noted while standard input is redirected, and the main thread's read that may be woken for it.
std::atomic<bool> redirected_break{false};
std::mutex read_lock;
HANDLE reading_thread = nullptr;  // the main thread while it waits in a read of redirected input

// True once the main thread has taken every break the handler noted.
bool BreaksTaken() { return !redirected_break.load() && !ConsoleBreakPending(); }

// Cancels the main thread's read of redirected input, if it is in one, so that it takes the break.
void WakeRead() {
  std::lock_guard<std::mutex> hold(read_lock);
  if (reading_thread != nullptr) CancelSynchronousIo(reading_thread);
}

// The break from the control handler's thread: noted, the main thread's waits woken, and the main thread
// given a short time to take it; it then ends through the program's one ending. A main thread that does
// not take it (stuck in a write) leaves it to this thread to give the console back and end the program.
void BreakFromHandler(bool ctrl_break) {
  if (state.input != nullptr) {
    NoteConsoleBreak(ctrl_break);
  } else {
    redirected_break.store(true);
  }
  if (state.breaks != nullptr) SetEvent(state.breaks);
  for (DWORD waited = 0; waited < kBreakAnswerMs; waited += kBreakWakeMs) {
    if (BreaksTaken()) return;
    WakeRead();
    Sleep(kBreakWakeMs);
  }
  if (BreaksTaken()) return;
  RestoreWindowsConsole();
  ExitProcess(kBreakExitStatus);
}

// The control handler (its own thread): the break, and the console given back before the window closes.
// (The logoff and shutdown events reach services only.)
BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      BreakFromHandler(event == CTRL_BREAK_EVENT);
      return TRUE;
    default:  // the window closed: the default handler then ends the program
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

// True when the console's font has no size: wine's console on a Unix terminal, which has no window of
// its own and passes what is written on to the terminal, where VT sequences act.
bool DrawnByUnixTerminal(HANDLE display) {
  CONSOLE_FONT_INFO font{};
  return state.under_wine && display != nullptr && GetCurrentConsoleFont(display, FALSE, &font) &&
         font.dwFontSize.X == 0 && font.dwFontSize.Y == 0;
}

// True when the console acts on VT sequences: a sequence that puts the cursor at the start of its row
// does so. A console that does not act on them shows their characters instead; the cells they covered
// are written back as they were. The cursor goes back to its place in either case.
bool ActsOnVtSequences(HANDLE display) {
  CONSOLE_SCREEN_BUFFER_INFO before{};
  if (!GetConsoleScreenBufferInfo(display, &before)) return false;
  const COORD cursor = before.dwCursorPosition;
  const SHORT rows = static_cast<SHORT>(std::min(2, before.dwSize.Y - cursor.Y));
  std::vector<CHAR_INFO> cells(static_cast<size_t>(before.dwSize.X) * std::max<SHORT>(rows, 1));
  SMALL_RECT region{0, cursor.Y, static_cast<SHORT>(before.dwSize.X - 1), static_cast<SHORT>(cursor.Y + rows - 1)};
  const COORD band{before.dwSize.X, rows};
  const bool kept = rows > 0 && ReadConsoleOutputW(display, cells.data(), band, COORD{0, 0}, &region);
  DWORD written = 0;
  CONSOLE_SCREEN_BUFFER_INFO after{};
  const bool acts = WriteConsoleW(display, L"\x1b[G", 3, &written, nullptr) &&
                    GetConsoleScreenBufferInfo(display, &after) && after.dwCursorPosition.X == 0 &&
                    after.dwCursorPosition.Y == cursor.Y;
  if (!acts && kept) WriteConsoleOutputW(display, cells.data(), band, COORD{0, 0}, &region);
  SetConsoleCursorPosition(display, cursor);
  return acts;
}

// Chooses the display once: VT bytes where the console acts on them (wine's console on a Unix terminal
// passes them on, unasked), the console's cells elsewhere (the mode refused, or accepted and not acted
// on) and where NUMORA_CONSOLE=cells asks for them. The cells' display keeps the buffer found.
void ChooseDisplay() {
  const char* choice = std::getenv(kDisplayChoice);
  const bool cells_asked = choice != nullptr && std::strcmp(choice, "cells") == 0;
  const bool unix_terminal = DrawnByUnixTerminal(state.display);
  if (!cells_asked && unix_terminal) WidenForWine(state.display);
  const DWORD mode = state.display_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT |
                     ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;
  state.cells = cells_asked || !SetConsoleMode(state.display, mode) ||
                (!unix_terminal && !ActsOnVtSequences(state.display));
  if (!state.cells) return;
  SetConsoleMode(state.display, state.display_mode);
  // A buffer the console does not give is not written back; the display draws all the same.
  state.found_buffer.Take(state.display);
}

// Keeps the modes found and sets the program's: the display chosen (VT output without the newline's
// carriage return, or the console's cells), UTF-8 output, key records with Ctrl-C as a key and
// window-size records.
// Gives why when a mode cannot be read or set.
std::optional<std::string> EnterProgramModes() {
  if (state.display != nullptr) {
    if (!GetConsoleMode(state.display, &state.display_mode)) {
      return ConsoleFailure("the console screen's mode cannot be read");
    }
    state.output_code_page = GetConsoleOutputCP();
    state.cursor_found = GetConsoleCursorInfo(state.display, &state.cursor);
    // The display shows and hides the cursor itself; the console's own flag stays off meanwhile, so that
    // the console adds no showing of its own after each write.
    if (state.cursor_found) {
      CONSOLE_CURSOR_INFO hidden{state.cursor.dwSize, FALSE};
      SetConsoleCursorInfo(state.display, &hidden);
    }
    ChooseDisplay();
    SetConsoleOutputCP(CP_UTF8);
  }
  if (state.input != nullptr) {
    DWORD mode = ENABLE_WINDOW_INPUT | (state.input_mode & (ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE |
                                                            ENABLE_INSERT_MODE));
    if (!SetConsoleMode(state.input, mode)) return ConsoleFailure("the console's input mode cannot be set");
    // Wine's console takes its terminal's keys (echo off, keys as records) at the first look at the input;
    // one look now, before anything is drawn, so that keys typed meanwhile are neither echoed nor lost.
    INPUT_RECORD first{};
    DWORD count = 0;
    PeekConsoleInputW(state.input, &first, 1, &count);
  }
  return std::nullopt;
}

// Runs a write of the display while the console is the program's; false once it has been given back.
bool WhileConsoleIsTheProgramsRun(const std::function<void()>& write) {
  std::lock_guard<std::timed_mutex> hold(console_lock);
  if (!session_open.load()) return false;
  write();
  return true;
}

// Installs the control handler and the event its break sets (once). Ctrl-C is the break even where the
// program was started with the console's Ctrl-C turned off for it (a new process group, a start from
// wine's Unix side).
void InstallControlHandler() {
  if (state.breaks == nullptr) state.breaks = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

}  // namespace

bool ConsoleSink::Send(std::string_view bytes) {
  if (!gated_) return SendNow(bytes);
  bool sent = false;
  return WhileConsoleIsTheProgramsRun([&] { sent = SendNow(bytes); }) && sent;
}

bool ConsoleSink::SendNow(std::string_view bytes) {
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
      Beep(kWineBellHertz, kWineBellMs);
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
  const RenderOptions render = RenderOptionsFor(rows, columns, TerminalTraits{nullptr, "truecolor", std::getenv("NO_COLOR"), true});
  if (display != nullptr) found.display = DisplaySize{rows, columns, "the console window"};
  // The break of a console the program was started from (Ctrl-C in its window) counts even when both
  // standard streams are redirected.
  InstallControlHandler();
  if (display == nullptr && !found.stdin_is_console) return found;  // no console: 80 by 25, nothing to set up

  RestoreWindowsConsole();  // a session opened again gives the earlier one back first
  state.input = found.stdin_is_console ? input : nullptr;
  state.input_mode = input_mode;
  state.display = display;
  state.restore = DisplayRestoreSequence(render);
  state.under_wine = UnderWine();
  state.cells = false;
  if (!exit_handler_registered) exit_handler_registered = std::atexit(RestoreWindowsConsole) == 0;
  session_open.store(true);
  found.failure = EnterProgramModes();
  if (found.failure) return found;
  if (display != nullptr && state.cells) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(display, &info)) {
      found.failure = ConsoleFailure("the console screen's size cannot be read");
      return found;
    }
    const COORD origin{info.srWindow.Left, info.srWindow.Top};
    cells_.emplace(display, origin, rows, columns, info.wAttributes, render.depth != ColourDepth::kNone,
                   state.under_wine, WhileConsoleIsTheProgramsRun);
  } else if (display != nullptr) {
    sink_.emplace(display, state.under_wine);
    if (!sink_->Send(DisplayStartSequence(render))) {
      found.failure = ConsoleFailure("the console screen cannot be written");
      return found;
    }
    terminal_.emplace(*sink_, render);
  }
  if (state.input != nullptr) console_keys_ = std::make_unique<ConsoleKeys>(state.input, display, state.breaks);
  return found;
}

void WindowsConsole::Restore() { RestoreWindowsConsole(); }

bool WindowsConsole::WindowClosesAtEnd() const {
  DWORD processes[2] = {};
  return state.input != nullptr && !DrawnByUnixTerminal(state.display) && GetConsoleProcessList(processes, 2) == 1;
}

void WindowsConsole::AwaitKey() {
  if (state.input == nullptr) return;
  FlushConsoleInputBuffer(state.input);
  for (;;) {
    HANDLE waits[2] = {state.input, state.breaks};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return;  // the break, or no console
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(state.input, &record, 1, &got) || got == 0) return;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
    if (key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU) return;  // a modifier alone is no key
  }
}

void RestoreWindowsConsole() {
  // A write of the display that does not end (a console that takes nothing more) is not waited for: the
  // modes are given back all the same.
  std::unique_lock<std::timed_mutex> hold(console_lock, kRestoreWaitForWrite);
  if (!session_open.exchange(false)) return;
  if (state.display != nullptr) {
    if (hold.owns_lock() && state.cells) {
      state.found_buffer.GiveBack(state.display);
    } else if (hold.owns_lock()) {
      // A display that can no longer be written is given back as far as it can be.
      if (state.under_wine) ForgetForWine(state.display);
      ConsoleSink(state.display, state.under_wine, false).Send(state.restore);
      // The terminal given back has its cursor at the start of a row; wine's cursor goes there too.
      if (state.under_wine) SetConsoleCursorPosition(state.display, COORD{0, 0});
    }
    if (state.buffer_widened) SetConsoleScreenBufferSize(state.display, state.buffer_size);
    state.buffer_widened = false;
    if (state.cursor_found) SetConsoleCursorInfo(state.display, &state.cursor);
    SetConsoleMode(state.display, state.display_mode);
    if (state.output_code_page != 0) SetConsoleOutputCP(state.output_code_page);
  }
  if (state.input != nullptr) SetConsoleMode(state.input, state.input_mode);
}

EndAsked WindowsConsole::TakeEndAsked() {
  if (!redirected_break.exchange(false)) return {};
  return EndAsked{EndAsked::Kind::kInterrupt, static_cast<int>(kBreakExitStatus)};
}

WakeableRead::WakeableRead() {
  HANDLE thread = nullptr;
  // The handler cancels the read of this very thread, named by a handle of its own.
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  std::lock_guard<std::mutex> hold(read_lock);
  reading_thread = thread;
}

WakeableRead::~WakeableRead() {
  std::lock_guard<std::mutex> hold(read_lock);
  if (reading_thread != nullptr) CloseHandle(reading_thread);
  reading_thread = nullptr;
}
