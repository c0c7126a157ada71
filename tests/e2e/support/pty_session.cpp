// A run of the built program on a pseudo-terminal, read back through libvterm: start, keys, waits, screen reads.
#include "support/pty_session.h"

#include <poll.h>
#include <stdlib.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

// The longest single wait inside WaitUntil, so a condition is checked again about every 50 ms even
// while the program writes nothing.
constexpr auto kPumpSlice = std::chrono::milliseconds(50);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // Worked example: U+2500 gives 0xE0|0x2, 0x80|0x14 and 0x80|0x00, the bytes E2 94 80.
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The RGB value of a cell colour, palette entries looked up in the terminal's palette.
Rgb ToRgb(const VTermScreen* screen, VTermColor colour) {
  // The conversion overwrites its argument. The colour is taken by value, so the caller's cell
  // keeps its palette index and default flags.
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

// The length of the key at the start of the bytes as a terminal sends it: a control sequence (CSI, SS3),
// ESC with one character (Alt with a key), a UTF-8 character, or one byte.
size_t KeyLength(std::string_view bytes) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (byte(0) == 0x1b && bytes.size() >= 2) {
    if (bytes[1] == 'O' && bytes.size() >= 3) return 3;
    if (bytes[1] != '[') return 2;
    // Parameter bytes lie below 0x40, and the first byte from 0x40 to 0x7e ends the sequence. For
    // ESC [ 1 ; 5 A the scan stops at index 5, so the length is 6.
    size_t end = 2;
    while (end < bytes.size() && (byte(end) < 0x40 || byte(end) > 0x7e)) ++end;
    // A sequence cut off before its final byte leaves end at the size, and the minimum keeps the
    // length within the bytes.
    return std::min(end + 1, bytes.size());
  }
  size_t length = 1;
  if (byte(0) >= 0xc0) {
    while (length < bytes.size() && (byte(length) & 0xc0) == 0x80) ++length;
  }
  return length;
}

}  // namespace

// The libvterm callbacks, which note the terminal's state changes in the session.
struct VTermCallbacks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* session = static_cast<PtySession*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) session->cursor_visible_ = value->boolean;
    if (prop == VTERM_PROP_ALTSCREEN) session->alt_screen_ = value->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) session->cursor_shape_ = value->number;
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<PtySession*>(user)->bell_count_;
    return 1;
  }
  // Takes the terminal's answers to queries (cursor position, device attributes) for the program.
  static void Reply(const char* bytes, size_t length, void* user) {
    // This runs inside vterm_input_write, so the reply is only noted here; Pump schedules and
    // sends it afterwards. With answers switched off the reply is dropped, as from a terminal that
    // does not respond.
    auto* session = static_cast<PtySession*>(user);
    if (session->options_.answers) session->answers_given_.append(bytes, length);
  }
};

namespace {
// The entries go by position: the fourth is the property callback and the fifth the bell. libvterm
// skips the null ones.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, &VTermCallbacks::SetTermProp, &VTermCallbacks::Bell, nullptr, nullptr, nullptr,
};
}  // namespace

PtySession::PtySession(PtyOptions options) : options_(std::move(options)) { Start(); }

// Ends the program if it still runs (this session's own child only) and removes the working directory.
PtySession::~PtySession() {
  // The program goes first, so that it no longer writes into the directory while that is being
  // removed.
  program_.reset();
  if (vterm_ != nullptr) vterm_free(vterm_);
  RemoveDirectory(work_dir_);
}

// Sets up the terminal model and the working directory, then starts the program on a pseudo-terminal with a
// fixed locale and zone, the chosen terminal and the frozen clock.
void PtySession::Start() {
  work_dir_ = MakeRunDirectory();
  if (work_dir_.empty()) throw std::runtime_error("no run directory could be made");
  // Runs before the launch, so files it puts into the directory are there when the program starts.
  if (options_.prepare) options_.prepare(work_dir_);

  vterm_ = vterm_new(options_.rows, options_.columns);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // Without this libvterm keeps no second buffer and does not report the switch to the alternate
  // screen, so alt_screen_ would stay unset.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_output_set_callback(vterm_, &VTermCallbacks::Reply, this);
  // The callbacks are in place before the reset, because the reset reports the initial cursor
  // properties through them.
  vterm_screen_reset(screen_, 1);
  if (!options_.preamble.empty()) vterm_input_write(vterm_, options_.preamble.data(), options_.preamble.size());

  LaunchOptions launch;
  launch.directory = work_dir_;
  launch.frozen_time = options_.fake_time;
  launch.clean_environment = true;
  launch.environment = {{"PATH", "/usr/bin:/bin"},
                        {"HOME", work_dir_},
                        {"LANG", "C.UTF-8"},
                        {"LC_ALL", "C.UTF-8"},
                        {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  for (const std::string& entry : options_.extra_environment) {
    // Both minimums handle an entry without '=': "NAME" becomes the name with an empty value,
    // while "A=b" splits into "A" and "b".
    size_t equals = std::min(entry.find('='), entry.size());
    launch.environment.emplace_back(entry.substr(0, equals), entry.substr(std::min(equals + 1, entry.size())));
  }
  launch.terminal = TerminalOptions{options_.rows, options_.columns, options_.term, options_.colorterm};
  launch.hold_terminal = options_.hold_terminal;
  launch.other_command = options_.other_command;
  if (options_.stdout_to_file) {
    launch.output = OutputKind::kFile;
    launch.output_file = work_dir_ + "/stdout.txt";
  }
  program_ = std::make_unique<ProgramProcess>(launch);
  if (!program_->Started()) throw std::runtime_error("the program could not be started on a pseudo-terminal");
}

// Puts keys into the program's terminal input. Once the output has ended nothing is sent and no
// error is raised.
void PtySession::Send(std::string_view bytes) {
  if (program_->output_ended()) return;
  // An answer partly sent is finished first: the terminal's reply and the keys share one link.
  while (!answers_due_.empty() && answers_due_.front().continues) {
    // A front entry marked as continuing means the start of that reply has already gone out; keys
    // written now would land in the middle of its escape sequence.
    std::this_thread::sleep_until(answers_due_.front().due);
    SendDueAnswers();
  }
  // A console that takes the terminal's keys only some time after it started (wine's) is given the time
  // to turn the terminal's echo off first, as a user sees the first question before typing.
  if (!keys_given_ && CurrentProgram().keys_after_echo_off) {
    // Only the first Send waits here. The result is not checked: after five seconds with echo
    // still on, the keys go out anyway.
    WaitUntil([&] { return (TermiosNow().c_lflag & ECHO) == 0; }, std::chrono::milliseconds(5000));
  }
  keys_given_ = true;
  if (!CurrentProgram().one_key_per_write) {
    program_->Send(bytes);
    return;
  }
  while (!bytes.empty()) {
    // KeyLength gives at least 1 for a non-empty view, so the loop always moves on.
    std::string_view key = bytes.substr(0, KeyLength(bytes));
    bytes.remove_prefix(key.size());
    program_->Send(key);
    // Ctrl-C reaches wine's console as a signal, not among the bytes: the next key waits until it is in.
    if (key == keys::kCtrlC) Settle(std::chrono::milliseconds(100), std::chrono::milliseconds(300));
  }
}

void PtySession::Resize(int rows, int columns) {
  // The row and screen readers loop by these sizes, so they must follow the model. The model is
  // resized before the program learns of the change, so that its redraw meets the new size.
  options_.rows = rows;
  options_.columns = columns;
  vterm_set_size(vterm_, rows, columns);
  if (!program_->ResizeTerminal(rows, columns)) throw std::runtime_error("TIOCSWINSZ failed");
}

// Changes the terminal model only: the program does not receive these bytes and they do not appear
// in its output.
void PtySession::ShowAsShell(std::string_view bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }

// One step that the waits are built from: sends due answers, collects output, replays it into the
// model and notes the program's end. True when the output grew during the step.
bool PtySession::Pump(std::chrono::milliseconds wait) {
  const size_t before = program_->output().size();
  SendDueAnswers();
  wait = UntilNextAnswer(wait);
  if (!program_->output_ended()) {
    program_->Collect(wait);
    // After the first wait, reads without waiting until nothing more comes, so that a burst is
    // taken in one step and conditions rarely see a half-drawn screen.
    size_t size;
    do {
      size = program_->output().size();
      program_->Collect(std::chrono::milliseconds(0));
    } while (program_->output().size() > size);
  } else if (!program_->exited()) {
    // Nothing is left to read, but the program has not been seen to end. Sleeping here keeps the
    // callers' loops from spinning.
    poll(nullptr, 0, static_cast<int>(wait.count()));
  }
  // The terminal's answers to queries may bring more output while it is replayed.
  while (replayed_ < program_->output().size()) {
    std::string chunk = program_->output().substr(replayed_);
    // Marks how far the model has read, so each byte reaches it once. Sending an answer can
    // collect further output, which is why the loop looks at the size again.
    replayed_ += chunk.size();
    vterm_input_write(vterm_, chunk.data(), chunk.size());
    ScheduleAnswers();
    SendDueAnswers();
  }
  program_->Reap(false);
  return program_->output().size() > before;
}

// Turns the collected replies into timed pieces. With pieces of 4 bytes, a 10-byte reply is cut at
// 4 and 8 into 4, 4 and 2 bytes, due after the delay and then one gap apart.
void PtySession::ScheduleAnswers() {
  if (answers_given_.empty()) return;
  auto due = std::chrono::steady_clock::now() + options_.answer_delay;
  // New pieces are due after those already queued. The queue stays in order of time, which
  // SendDueAnswers needs because it looks only at the front.
  if (!answers_due_.empty()) due = std::max(due, answers_due_.back().due + options_.answer_piece_gap);
  std::vector<size_t> cuts;  // where each piece after the first begins
  for (size_t at = 1; at < answers_given_.size(); ++at) {
    bool cut = options_.answer_piece_bytes != 0 && at % options_.answer_piece_bytes == 0;
    // Parts the ESC from the P or [ behind it, so the program first reads a lone ESC, just as from
    // the Escape key.
    if (options_.answer_cut_after_escape && answers_given_[at - 1] == '\x1b' &&
        (answers_given_[at] == 'P' || answers_given_[at] == '[')) {
      cut = true;
    }
    if (cut) cuts.push_back(at);
  }
  cuts.push_back(answers_given_.size());
  size_t begin = 0;
  for (size_t end : cuts) {
    // Only the first piece begins at 0; the others are marked as continuing, which makes Send
    // finish them before any key.
    answers_due_.push_back(Answer{due, answers_given_.substr(begin, end - begin), begin != 0});
    due += options_.answer_piece_gap;
    begin = end;
  }
  answers_given_.clear();
}

void PtySession::SendDueAnswers() {
  while (!answers_due_.empty() && answers_due_.front().due <= std::chrono::steady_clock::now()) {
    // Once the output has ended the piece is removed unsent, so loops that wait for the queue to
    // empty still finish.
    if (!program_->output_ended()) program_->Send(answers_due_.front().bytes);
    answers_due_.erase(answers_due_.begin());
  }
}

// The wait, cut short where an answer falls due.
std::chrono::milliseconds PtySession::UntilNextAnswer(std::chrono::milliseconds wait) const {
  if (answers_due_.empty()) return wait;
  // Rounds up, since a remainder of 0.4 ms rounded down would become a wait of zero and a busy
  // loop. With a wait of 50 ms, 12.3 ms gives 13; an overdue answer gives 0.
  auto until = std::chrono::ceil<std::chrono::milliseconds>(answers_due_.front().due - std::chrono::steady_clock::now());
  return std::clamp(until, std::chrono::milliseconds(0), wait);
}

std::string PtySession::InputLeftForTheShell() {
  // Late answers are delivered first, even if the program has already exited, since those are the
  // bytes a shell would find in its input.
  while (!answers_due_.empty()) {
    std::this_thread::sleep_until(answers_due_.front().due);
    SendDueAnswers();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the bytes on their way through the pty
  return program_->TerminalInputLeft();
}

bool PtySession::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tested before the deadline, so that even a zero timeout checks the condition once.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    bool got_output = Pump(kPumpSlice);
    // With the program gone and nothing new read, the screen can no longer change by its doing.
    // The condition gets one last look because this very step may have noted the exit.
    if (program_->exited() && program_->output_ended() && !got_output) return condition();
  }
}

bool PtySession::WaitForRow(int row, std::string_view text, std::chrono::milliseconds timeout) {
  // RowText drops trailing blanks, so the expected text must have none, or it will not match.
  return WaitUntil([&] { return RowText(row) == text; }, timeout);
}

bool PtySession::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil([&] { return ScreenContains(text); }, timeout);
}

// Guesses that the program waits for a key: output has paused, something has been written and the
// cursor is shown. An exit ends the wait with false.
bool PtySession::WaitForInputWait(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    Settle(std::chrono::milliseconds(150), timeout);
    if (cursor_visible_ && !Output().empty()) return true;
    if (Exited()) return false;
  }
  return false;
}

void PtySession::Settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // A step that brings no output counts as quiet; any output starts another wait of the same
    // length, up to the timeout.
    if (!Pump(quiet)) return;
  }
}

bool PtySession::WaitForExit(std::chrono::milliseconds timeout) {
  if (!WaitUntil([&] { return Exited(); }, timeout)) return false;
  // Output can still be on its way after the exit. The loop also stops at a step without output,
  // because a held terminal does not report an end.
  while (!program_->output_ended() && Pump(kPumpSlice)) {
  }
  return true;
}

int PtySession::ExitCode() const { return program_->exit_code(); }

int PtySession::TermSignal() const { return program_->term_signal(); }

std::string PtySession::RowCells(int row) const {
  std::string text;
  for (int column = 0; column < options_.columns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
    // A cell never written holds no character; a blank in its place keeps the later columns in
    // line.
    if (cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    // A cell can hold a base character followed by combining marks, and all of them belong to the
    // text.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) AppendUtf8(text, cell.chars[i]);
    // A wide character covers two cells. The second has no text of its own and is passed over.
    if (cell.width > 1) column += cell.width - 1;
  }
  return text;
}

std::string PtySession::RowText(int row) const {
  std::string text = RowCells(row);
  // On a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool PtySession::ScreenContains(std::string_view text) const {
  for (int row = 1; row <= options_.rows; ++row) {
    // Searches the untrimmed cells, so a text ending in blanks can be found. A text that runs over
    // into the next row is not.
    if (RowCells(row).find(text) != std::string::npos) return true;
  }
  return false;
}

CellColours PtySession::Colours(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  CellColours colours;
  colours.default_foreground = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
  colours.default_background = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  // The index is set only for a palette colour the program chose; the terminal's default colour is
  // told by its flag instead.
  if (VTERM_COLOR_IS_INDEXED(&cell.fg) && !colours.default_foreground) colours.foreground_index = cell.fg.indexed.idx;
  if (VTERM_COLOR_IS_INDEXED(&cell.bg) && !colours.default_background) colours.background_index = cell.bg.indexed.idx;
  colours.foreground = ToRgb(screen_, cell.fg);
  colours.background = ToRgb(screen_, cell.bg);
  // Reverse video is an attribute beside the stored colours. Swapping the values, indexes and
  // default flags together gives the colours as the eye sees them.
  if (cell.attrs.reverse) {
    std::swap(colours.foreground, colours.background);
    std::swap(colours.foreground_index, colours.background_index);
    std::swap(colours.default_foreground, colours.default_background);
  }
  return colours;
}

CursorPosition PtySession::Cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  // libvterm counts from 0, while the session's rows and columns count from 1.
  return CursorPosition{position.row + 1, position.col + 1};
}

std::string PtySession::Dump() const {
  std::ostringstream out;
  out << "\n---- screen " << options_.columns << "x" << options_.rows << " ----\n";
  for (int row = 1; row <= options_.rows; ++row) {
    out << (row < 10 ? " " : "") << row << "|" << RowText(row) << "\n";
  }
  CursorPosition cursor = Cursor();
  out << "cursor " << cursor.row << "," << cursor.column << (cursor_visible_ ? " shown" : " hidden") << " shape "
      << cursor_shape_ << (alt_screen_ ? " alt-screen" : " main-screen") << " bells " << bell_count_;
  if (Exited()) {
    out << " exited code " << ExitCode() << " signal " << TermSignal();
  } else {
    out << " running";
  }
  out << "\n";
  return out.str();
}

termios PtySession::TermiosNow() const { return program_->TerminalModes(); }

std::optional<std::string> PtySession::ReadWorkFile(const std::string& name) const {
  // A file that cannot be opened gives nullopt, which keeps it apart from an empty file, whose
  // content is "".
  std::ifstream in(work_dir_ + "/" + name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string DescribeTermios(const termios& modes) {
  char text[160];
  // The flags are printed in octal, the base in which the system headers define them, so single
  // bits are easy to look up.
  std::snprintf(text, sizeof text, "iflag %#o oflag %#o cflag %#o lflag %#o vmin %d vtime %d",
                static_cast<unsigned>(modes.c_iflag), static_cast<unsigned>(modes.c_oflag),
                static_cast<unsigned>(modes.c_cflag), static_cast<unsigned>(modes.c_lflag), modes.c_cc[VMIN],
                modes.c_cc[VTIME]);
  return text;
}

// Compares field by field rather than the whole structure, whose padding could differ between
// equal modes. The speeds are read through their accessors.
bool SameTerminalModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace e2e
