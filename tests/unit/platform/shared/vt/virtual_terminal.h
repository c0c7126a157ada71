// A terminal for unit tests: libvterm draws the bytes a display sends, and the test reads back the cells,
// their colours, the cursor, the bells and the rows scrolled off the top.
#pragma once

#include <vterm.h>

#include <string>
#include <string_view>

#include "platform/shared/vt/cp437.h"

class VirtualTerminal {
 public:
  VirtualTerminal(int rows, int columns, bool utf8, bool alternate_screen = false) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, alternate_screen ? 1 : 0);
    static const VTermScreenCallbacks kCallbacks = [] {
      VTermScreenCallbacks callbacks{};
      callbacks.settermprop = &VirtualTerminal::SetProperty;
      callbacks.bell = &VirtualTerminal::Ring;
      callbacks.sb_pushline = &VirtualTerminal::PushLine;
      return callbacks;
    }();
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~VirtualTerminal() { vterm_free(vt_); }
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void Resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }

  // The character in a cell (row and column from 1); an erased cell reads as a blank.
  char32_t GlyphAt(int row, int column) const {
    VTermScreenCell cell = CellAt(row, column);
    return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  }

  // The row's characters as UTF-8, trailing blanks left out.
  std::string RowText(int row) const {
    int columns = 0;
    int rows = 0;
    vterm_get_size(vt_, &rows, &columns);
    std::string text;
    for (int column = 1; column <= columns; ++column) AppendUtf8(text, GlyphAt(row, column));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  // A cell's colours, described as "default", "index N" or "rgb(R,G,B)".
  std::string Foreground(int row, int column) const { return Describe(CellAt(row, column).fg); }
  std::string Background(int row, int column) const { return Describe(CellAt(row, column).bg); }

  // The cursor's cell (from 1).
  int cursor_row() const { return Cursor().row + 1; }
  int cursor_column() const { return Cursor().col + 1; }

  bool cursor_visible = true;
  bool cursor_blink = true;
  int cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;
  int bells = 0;
  int rows_scrolled_off = 0;

 private:
  VTermScreenCell CellAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  VTermPos Cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
    return position;
  }
  static std::string Describe(const VTermColor& colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return "default";
    if (VTERM_COLOR_IS_INDEXED(&colour)) return "index " + std::to_string(colour.indexed.idx);
    return "rgb(" + std::to_string(colour.rgb.red) + "," + std::to_string(colour.rgb.green) + "," +
           std::to_string(colour.rgb.blue) + ")";
  }
  static int SetProperty(VTermProp property, VTermValue* value, void* user) {
    auto* terminal = static_cast<VirtualTerminal*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) terminal->cursor_visible = value->boolean;
    if (property == VTERM_PROP_CURSORBLINK) terminal->cursor_blink = value->boolean;
    if (property == VTERM_PROP_CURSORSHAPE) terminal->cursor_shape = value->number;
    return 1;
  }
  static int Ring(void* user) {
    ++static_cast<VirtualTerminal*>(user)->bells;
    return 1;
  }
  static int PushLine(int, const VTermScreenCell*, void* user) {
    ++static_cast<VirtualTerminal*>(user)->rows_scrolled_off;
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
};
