// The row of on-screen keys under the terminal, for a phone or tablet, whose keyboard has no Esc, Tab,
// arrows, Home, End, Ins, Del or Ctrl: each button sends the bytes the physical key sends through the
// terminal (the cursor keys as the terminal's cursor key mode has them). Shown when the device has touch
// or a coarse pointer; a tap keeps the phone's keyboard up, as the focus stays in the terminal.
'use strict';

window.NumoraParts = window.NumoraParts || {};

// The keys, by button: the label, what it says to a screen reader, and the bytes (normal and
// application cursor key mode).
window.NumoraParts.touchKeyTable = [
  { id: 'Escape', label: 'Esc', name: 'Escape', normal: '\x1b' },
  { id: 'Tab', label: 'Tab', name: 'Tab', normal: '\t' },
  { id: 'Home', label: 'Home', name: 'Home', normal: '\x1b[H', application: '\x1bOH' },
  { id: 'End', label: 'End', name: 'End', normal: '\x1b[F', application: '\x1bOF' },
  { id: 'Insert', label: 'Ins', name: 'Insert', normal: '\x1b[2~' },
  { id: 'Delete', label: 'Del', name: 'Delete', normal: '\x1b[3~' },
  { id: 'ArrowLeft', label: '\u2190', name: 'Left', normal: '\x1b[D', application: '\x1bOD' },
  { id: 'ArrowUp', label: '\u2191', name: 'Up', normal: '\x1b[A', application: '\x1bOA' },
  { id: 'ArrowDown', label: '\u2193', name: 'Down', normal: '\x1b[B', application: '\x1bOB' },
  { id: 'ArrowRight', label: '\u2192', name: 'Right', normal: '\x1b[C', application: '\x1bOC' },
  { id: 'Backspace', label: '\u232b', name: 'Backspace', normal: '\x7f' },
  { id: 'Enter', label: 'Enter', name: 'Enter', normal: '\r' },
  { id: 'Control+t', label: 'Ctrl-T', name: 'Control T, the key labels', normal: '\x14' },
  { id: 'Break', label: 'Break', name: 'Break', normal: '\x03' },
];

window.NumoraParts.touchKeys = (terminal, row, send) => {
  const touch = navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches;
  for (const key of window.NumoraParts.touchKeyTable) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = key.label;
    button.dataset.key = key.id;
    if (key.name !== key.label) button.setAttribute('aria-label', key.name);
    // The focus stays in the terminal, so the phone's keyboard stays up.
    button.addEventListener('mousedown', event => event.preventDefault());
    button.addEventListener('click', () => {
      const application = key.application && terminal.modes.applicationCursorKeysMode;
      send(application ? key.application : key.normal);
      if (touch) terminal.focus();
    });
    row.appendChild(button);
  }
  row.hidden = !touch;
};
