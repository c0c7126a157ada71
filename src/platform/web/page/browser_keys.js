// The keys the page keeps from the program: the browser's own copy and paste, and the ways out of the
// terminal for a keyboard alone (all else, Tab and Esc too, goes to the program while it runs).
//   Ctrl-C with a selection, Ctrl-Shift-C    copy the selection (Ctrl-C then lets it go; without one,
//                                            Ctrl-C is the break)
//   Ctrl-V, Ctrl-Shift-V, Shift-Insert       the browser pastes (the pasted text is typed)
//   Esc twice within half a second, F6       the focus leaves the terminal (the first Esc is the program's)
//   Tab, Shift-Tab once the program ended    the focus moves on, as on any page
//   Ctrl-Break                               the break, which no terminal sends as bytes
'use strict';

window.NumoraParts = window.NumoraParts || {};

window.NumoraParts.browserKeys = () => {
  const kDoubleEscapeMs = 500;
  let lastEscape = -Infinity;

  const plain = event => !event.ctrlKey && !event.altKey && !event.metaKey;
  const ctrlOnly = event => event.ctrlKey && !event.altKey && !event.metaKey;

  // What to do with a key pressed in the terminal: 'program', 'copy', 'paste', 'leave', 'focus-moves' or
  // 'break'.
  return (event, { selection, running }) => {
    if (event.type !== 'keydown') return 'program';
    if (event.key !== 'Escape') lastEscape = -Infinity;
    if (ctrlOnly(event) && event.code === 'Pause') return 'break';
    if (ctrlOnly(event) && event.code === 'KeyC' && (event.shiftKey || selection)) return 'copy';
    if (ctrlOnly(event) && event.code === 'KeyV') return 'paste';
    if (plain(event) && event.shiftKey && event.key === 'Insert') return 'paste';
    if (plain(event) && !event.shiftKey && event.key === 'F6') return 'leave';
    if (plain(event) && event.key === 'Escape') {
      const now = event.timeStamp;
      const twice = now - lastEscape <= kDoubleEscapeMs;
      lastEscape = twice ? -Infinity : now;
      if (twice) return 'leave';
    }
    if (!running && event.key === 'Tab' && !event.ctrlKey && !event.altKey) return 'focus-moves';
    return 'program';
  };
};
