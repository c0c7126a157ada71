// What a screen reader says of NUMORA: a log (an aria-live region) that gets each new line of the
// program's text as the terminal shows it: a question, an answer as it is typed, the sets, the tally, the
// six, the reports. The terminal's rows themselves are drawing, hidden from the accessibility tree; a row
// that moved up as the screen scrolled, or was drawn again unchanged, is not said again.
'use strict';

window.NumoraParts = window.NumoraParts || {};

window.NumoraParts.reader = (terminal, log) => {
  const kKeptLines = 200;  // the log keeps the last lines said; older ones are let go

  let before = [];

  function rowsNow() {
    const buffer = terminal.buffer.active;
    const rows = [];
    for (let y = 0; y < terminal.rows; ++y) rows.push(buffer.getLine(y).translateToString(true).replace(/\s+$/, ''));
    return rows;
  }

  // The new text of the screen against the one before, top to bottom: rows that stayed or moved are
  // left out; a row that grew at its end (an answer being typed) gives what was added.
  function newLines(old, now) {
    const unused = new Map();  // the texts of rows that left their place, by count
    old.forEach((text, row) => {
      if (text !== now[row]) unused.set(text, (unused.get(text) || 0) + 1);
    });
    const lines = [];
    now.forEach((text, row) => {
      if (text === old[row] || text.trim() === '') return;
      if ((unused.get(text) || 0) > 0) {
        unused.set(text, unused.get(text) - 1);
        return;
      }
      const was = old[row] || '';
      const line = (was.trim() !== '' && text.startsWith(was) ? text.slice(was.length) : text).trim();
      if (line !== '') lines.push(line);
    });
    return lines;
  }

  function say(lines) {
    for (const line of lines) {
      const item = document.createElement('p');
      item.textContent = line;
      log.appendChild(item);
    }
    while (log.childElementCount > kKeptLines) log.firstElementChild.remove();
  }

  // Once a frame at most, after the terminal has taken the program's writes.
  terminal.onWriteParsed(() => {
    const now = rowsNow();
    say(newLines(before, now));
    before = now;
  });

  return {
    // A new run: the screen starts blank.
    reset() {
      before = [];
      log.replaceChildren();
    },
  };
};
