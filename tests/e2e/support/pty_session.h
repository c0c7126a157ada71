// A run of the built program on a pseudo-terminal (started by the launcher): keys go in as terminal bytes, the
// output is replayed into libvterm, and the tests read back rows, colours, the cursor, bells, the exit status
// and the terminal modes.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/launcher.h"

struct VTerm;
struct VTermScreen;

namespace e2e {

// Terminal byte sequences of the keys the tests press (xterm).
namespace keys {
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kCtrlC = "\x03";
inline constexpr std::string_view kCtrlT = "\x14";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kIns = "\x1b[2~";
inline constexpr std::string_view kDel = "\x1b[3~";
inline constexpr std::string_view kCtrlLeft = "\x1b[1;5D";
inline constexpr std::string_view kCtrlRight = "\x1b[1;5C";
inline constexpr std::string_view kCtrlEnd = "\x1b[1;5F";
}  // namespace keys

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Rgb&) const = default;
};

// The colours of one cell; the flags tell that the terminal's default colour is in use.
struct CellColours {
  Rgb foreground;
  Rgb background;
  bool default_foreground = false;
  bool default_background = false;
  // The palette entries when the colours were given by index (16- and 256-colour terminals), else -1.
  int foreground_index = -1;
  int background_index = -1;
};

// A 1-based row and column.
struct CursorPosition {
  int row = 0;
  int column = 0;
  bool operator==(const CursorPosition&) const = default;
};

struct PtyOptions {
  int columns = 80;
  int rows = 25;
  std::string term = "xterm-256color";
  std::optional<std::string> colorterm = "truecolor";
  // Frozen local time of day (TZ=UTC) through libfaketime; empty leaves the real clock.
  std::string fake_time = kNoon;
  // Standard output into the file "stdout.txt" of the working directory; standard input stays on the pty.
  bool stdout_to_file = false;
  // Further environment entries ("NAME=value").
  std::vector<std::string> extra_environment;
  // Bytes shown on the terminal before the program starts, as a shell would have left them.
  std::string preamble;
  // How the terminal answers the program's questions (libvterm answers at once, in one piece): not at all;
  // this long after the question was shown; cut into pieces of this many bytes, this far apart.
  // Or cut right after each ESC that begins a reply (ESC P, ESC [), the pieces this far apart, as a slow
  // link splits them. Keys typed while an answer is on its way come after it, as on one link.
  bool answers = true;
  std::chrono::milliseconds answer_delay{0};
  size_t answer_piece_bytes = 0;
  bool answer_cut_after_escape = false;
  std::chrono::milliseconds answer_piece_gap{0};
  // The test holds the terminal as the shell does, so that what is left in its input can be read.
  bool hold_terminal = false;
  // Another program started on the terminal in the program's place, with the same variables (a terminal
  // multiplexer that runs the program in a window of its own); empty for the program itself.
  std::vector<std::string> other_command;
  // Runs with the fresh working directory before the program starts.
  std::function<void(const std::string& work_dir)> prepare;
};

class PtySession {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

  explicit PtySession(PtyOptions options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Writes bytes to the program's terminal as if typed.
  void Send(std::string_view bytes);
  // Changes the terminal's size, as a user resizing the window does (the program gets SIGWINCH).
  void Resize(int rows, int columns);
  // Shows bytes on the terminal as another program would after this one, e.g. the shell's next prompt.
  void ShowAsShell(std::string_view bytes);

  // Replays output until the condition holds (true) or the timeout passes (false).
  bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kDefaultTimeout);
  // Waits until the row, trailing blanks removed, equals the text.
  bool WaitForRow(int row, std::string_view text, std::chrono::milliseconds timeout = kDefaultTimeout);
  // Waits until some row contains the text.
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = kDefaultTimeout);
  // Waits until the program waits for a key: cursor shown and no output for a short while.
  bool WaitForInputWait(std::chrono::milliseconds timeout = kDefaultTimeout);
  // Replays output until none has come for the quiet time (or the timeout passes).
  void Settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(200),
              std::chrono::milliseconds timeout = kDefaultTimeout);
  // Waits until the program has ended and its output is replayed.
  bool WaitForExit(std::chrono::milliseconds timeout = kDefaultTimeout);
  // After the end (hold_terminal): sends the answers still on their way, as a terminal would, then takes
  // what is left in the terminal's input for the shell that reads next.
  std::string InputLeftForTheShell();

  bool Exited() const { return program_->exited(); }
  // The exit code after a normal exit, or -1 (running, or ended by a signal).
  int ExitCode() const;
  // The signal that ended the program, or 0.
  int TermSignal() const;
  pid_t Pid() const { return program_->pid(); }

  // The row's text (1-based) with trailing blanks removed; RowCells keeps every column.
  std::string RowText(int row) const;
  std::string RowCells(int row) const;
  // True when some row contains the text.
  bool ScreenContains(std::string_view text) const;
  CellColours Colours(int row, int column) const;
  CursorPosition Cursor() const;
  bool CursorVisible() const { return cursor_visible_; }
  // libvterm's cursor shape: 1 block, 2 underline, 3 bar.
  int CursorShape() const { return cursor_shape_; }
  bool AltScreen() const { return alt_screen_; }
  int BellCount() const { return bell_count_; }
  // The program's peak resident memory in kilobytes, once it has ended.
  long PeakRssKb() const { return program_->peak_rss_kb(); }
  int Rows() const { return options_.rows; }
  int Columns() const { return options_.columns; }
  // Every byte the program wrote to the terminal.
  const std::string& Output() const { return program_->output(); }
  // The screen as text with row numbers, the cursor and the terminal state, for failure messages.
  std::string Dump() const;

  // Terminal modes of the pty as the program found them, and as they are now.
  const termios& TermiosAtStart() const { return program_->terminal_modes_at_start(); }
  termios TermiosNow() const;

  const std::string& WorkDir() const { return work_dir_; }
  // The contents of a file of the working directory, or nullopt when it cannot be read.
  std::optional<std::string> ReadWorkFile(const std::string& name) const;

 private:
  void Start();
  // Reads what the program wrote within the wait time into the terminal; false when nothing came.
  bool Pump(std::chrono::milliseconds wait);
  // Schedules the terminal's answers that libvterm gave, as the options say; sends those that are due.
  void ScheduleAnswers();
  void SendDueAnswers();
  std::chrono::milliseconds UntilNextAnswer(std::chrono::milliseconds wait) const;

  friend struct VTermCallbacks;

  PtyOptions options_;
  std::string work_dir_;
  std::unique_ptr<ProgramProcess> program_;
  size_t replayed_ = 0;  // how much of the program's output the terminal model has been given
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  bool alt_screen_ = false;
  int bell_count_ = 0;
  bool keys_given_ = false;  // a key has been sent
  struct Answer {
    std::chrono::steady_clock::time_point due;
    std::string bytes;
    bool continues = false;  // a later piece of the answer before it: keys wait until it is sent
  };
  std::string answers_given_;        // libvterm's answers to the output just replayed
  std::vector<Answer> answers_due_;  // answers on their way to the program, in order
};

// The text of a termios for failure messages.
std::string DescribeTermios(const termios& modes);
// True when the modes that a program changes for raw input and output are the same.
bool SameTerminalModes(const termios& a, const termios& b);

}  // namespace e2e
