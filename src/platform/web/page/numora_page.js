// The page of NUMORA: an 80 by 25 xterm.js terminal, the program (numora.js and its WebAssembly) run in
// it, the typed bytes handed to the program, the bell, the print jobs offered as text files and
// printable views, and the offer to start again once the program has ended. Its parts in
// window.NumoraParts (screen_fit.js, touch_keys.js, reader.js, browser_keys.js) size the terminal, give a
// phone its keys, tell a screen reader the new lines, and keep copy, paste and the ways out of the
// terminal for the browser. The program calls the page through Module.page (src/platform/web/page.cpp);
// window.numoraPage shows the page's state to anyone who looks (a person at the console, a test).
'use strict';

(() => {
  // The typed bytes the page holds for the program at most, as the PC's keyboard buffer is bounded: a
  // paste of megabytes keeps its first bytes and drops the rest.
  const kTypeAheadLimit = 4096;
  // Print jobs kept for download; older ones are let go.
  const kKeptPrintJobs = 10;
  // The bell: a short tone of the PC's speaker.
  const kBellHz = 800;
  const kBellSeconds = 0.15;

  const terminal = new Terminal({
    cols: 80,
    rows: 25,
    scrollback: 0,
    fontFamily: '"NUMORA Mono", "DejaVu Sans Mono", monospace',
    fontSize: 16,
    lineHeight: 1,
    letterSpacing: 0,
    cursorBlink: true,
    cursorStyle: 'underline',
    drawBoldTextInBrightColors: false,
    minimumContrastRatio: 1,
    // The PC's text screen: light grey on black, the colours of attribute 7.
    theme: { foreground: '#AAAAAA', background: '#000000', cursor: '#AAAAAA', cursorAccent: '#000000' },
  });

  const terminalBox = document.getElementById('terminal');
  const reader = window.NumoraParts.reader(terminal, document.getElementById('reader'));

  const state = {
    phase: 'loading',      // loading, running, ended, failed
    exitStatus: null,
    runs: 0,
    bells: 0,
    causes: [],            // the program's standard error, line by line
    printJobs: [],         // {number, bytes, pages, textUrl, viewUrl}
    firstScreenMs: null,   // from the start of the page's load to the program's first screen on the terminal
    terminal,
  };
  window.numoraPage = state;

  // Typed bytes, in order, waiting for the program.
  const encoder = new TextEncoder();
  let typed = [];
  let typedLength = 0;
  let wakeProgram = null;

  function keepTyped(bytes) {
    const room = kTypeAheadLimit - typedLength;
    if (room <= 0) return;
    const kept = bytes.length > room ? bytes.slice(0, room) : bytes;  // a copy: the rest of a paste is let go
    typed.push(kept);
    typedLength += kept.length;
    if (wakeProgram) wakeProgram();
  }

  function takeTypedBytes(into) {
    let count = 0;
    while (typed.length > 0 && count < into.length) {
      const chunk = typed[0];
      const length = Math.min(chunk.length, into.length - count);
      into.set(chunk.subarray(0, length), count);
      count += length;
      if (length === chunk.length) typed.shift(); else typed[0] = chunk.subarray(length);
    }
    typedLength -= count;
    return count;
  }

  function dropTypedBytes() {
    typed = [];
    typedLength = 0;
  }

  function waitForTypedBytes(timeoutMs) {
    if (typedLength > 0) return Promise.resolve();
    return new Promise(resolve => {
      let timer = null;
      wakeProgram = () => {
        wakeProgram = null;
        if (timer !== null) clearTimeout(timer);
        resolve();
      };
      if (timeoutMs >= 0) timer = setTimeout(wakeProgram, timeoutMs);
    });
  }

  // A turn for the page between two stretches of the program's work: a message to itself comes back
  // after the keys, clicks and drawing already due, without the clamping of nested timers.
  const turns = new MessageChannel();
  const turnsDue = [];
  turns.port1.onmessage = () => turnsDue.shift()();
  function yieldToPage() {
    return new Promise(resolve => {
      turnsDue.push(resolve);
      turns.port2.postMessage(0);
    });
  }

  let audio = null;
  let bellUntil = 0;
  function soundBell() {
    state.bells += 1;
    try {
      audio = audio || new AudioContext();
      if (audio.currentTime < bellUntil) return;  // a bell already sounding covers this one
      const tone = audio.createOscillator();
      const volume = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = kBellHz;
      volume.gain.value = 0.05;
      tone.connect(volume).connect(audio.destination);
      bellUntil = audio.currentTime + kBellSeconds;
      tone.start();
      tone.stop(bellUntil);
    } catch (error) {
      // A page without sound still runs; the bell is only not heard.
    }
  }

  const decoder = new TextDecoder();
  function writeStandardError(bytes) {
    const text = decoder.decode(bytes);
    const causes = document.getElementById('causes');
    for (const line of text.split('\n')) if (line !== '') state.causes.push(line);
    causes.textContent = state.causes.slice(-20).join('\n');
    causes.hidden = false;
  }

  function escapeHtml(text) {
    return text.replace(/[&<>"]/g, c => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
  }

  // The printable view: one sheet per page, in a monospace font sized so that a manual line fits across
  // and the manual fits on one sheet of Letter or A4 (numora_print.css: a stylesheet beside the page, by
  // its whole address, as the view's own address is a blob's).
  const printStylesheet = new URL('numora_print.css', location.href).href;
  function printableView(number, pages) {
    const sheets = pages.map(page => `<pre class="sheet">${escapeHtml(page)}</pre>`).join('\n');
    return `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>NUMORA print job ${number}</title>
<link rel="stylesheet" href="${printStylesheet}"></head>
<body><main><h1 class="hint">NUMORA print job ${number}: ${pages.length} page${pages.length === 1 ? '' : 's'}. Print it with Ctrl-P.</h1>
${sheets}
</main></body></html>`;
  }

  function offerPrintJob(bytes, pagesBytes) {
    const number = state.printJobs.length === 0 ? 1 : state.printJobs[state.printJobs.length - 1].number + 1;
    const pages = decoder.decode(pagesBytes).split('\f');
    const textUrl = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const viewUrl = URL.createObjectURL(new Blob([printableView(number, pages)], { type: 'text/html' }));
    const job = { number, bytes, pages, textUrl, viewUrl };
    state.printJobs.push(job);
    const list = document.getElementById('print-jobs');
    const item = document.createElement('li');
    item.id = `print-job-${number}`;
    item.innerHTML = `Print job ${number} (${bytes.length} bytes, ${pages.length} page${pages.length === 1 ? '' : 's'}): ` +
      `<a class="download" download="numora-lpt1-${number}.txt" href="${textUrl}">the printer's text</a> · ` +
      `<a class="view" target="_blank" href="${viewUrl}">printable view</a>`;
    list.appendChild(item);
    document.getElementById('printer').hidden = false;
    while (state.printJobs.length > kKeptPrintJobs) {
      const old = state.printJobs.shift();
      URL.revokeObjectURL(old.textUrl);
      URL.revokeObjectURL(old.viewUrl);
      document.getElementById(`print-job-${old.number}`).remove();
    }
  }

  function showOnTerminal(bytes) {
    if (state.firstScreenMs === null) {
      terminal.write(bytes, () => { state.firstScreenMs = performance.now(); });
    } else {
      terminal.write(bytes);
    }
  }

  const bridge = {
    showOnTerminal,
    takeTypedBytes,
    waitForTypedBytes,
    dropTypedBytes,
    yieldToPage,
    writeStandardOutput: bytes => console.log(decoder.decode(bytes)),
    writeStandardError,
    offerPrintJob,
  };

  // The program's WebAssembly: fetched beside the page, or, opened from disk (where a page may not read
  // its own files), from numora_wasm.js, which holds the same bytes.
  function loadScript(source) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = source;
      script.onload = resolve;
      script.onerror = () => reject(new Error(`${source} could not be loaded`));
      document.head.appendChild(script);
    });
  }
  let wasmBinary = null;
  async function programBinary() {
    if (wasmBinary !== null || location.protocol !== 'file:') return wasmBinary;
    await loadScript('numora_wasm.js');
    const text = atob(window.NUMORA_WASM_BASE64);
    wasmBinary = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) wasmBinary[i] = text.charCodeAt(i);
    return wasmBinary;
  }

  async function runProgram() {
    state.phase = 'loading';
    document.getElementById('ended').hidden = true;
    dropTypedBytes();
    terminal.reset();
    reader.reset();
    const options = { page: bridge };
    const binary = await programBinary();
    if (binary !== null) options.wasmBinary = binary;
    const program = await NumoraProgram(options);
    state.runs += 1;
    state.phase = 'running';
    terminal.focus();
    state.exitStatus = await program.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
    state.phase = 'ended';
    terminal.write('NUMORA has ended. Press Enter to start it again.\r\n');
    document.getElementById('ended').hidden = false;
  }

  function start() {
    runProgram().catch(error => {
      state.phase = 'failed';
      writeStandardError(encoder.encode(`the program stopped: ${error && error.message ? error.message : error}`));
      document.getElementById('ended').hidden = false;
    });
  }

  terminal.onData(data => {
    if (state.phase === 'running') {
      keepTyped(encoder.encode(data));
    } else if ((state.phase === 'ended' || state.phase === 'failed') && data.includes('\r')) {
      start();
    }
  });
  terminal.onBell(soundBell);

  // Out of the terminal for a keyboard alone: to the next control of the page after it (the on-screen
  // keys, "Start again", the print jobs), or back to the first one before it.
  function leaveTerminal() {
    const controls = [...document.querySelectorAll('button, a[href], [tabindex]')]
      .filter(element => !element.closest('[hidden]') && element.tabIndex >= 0 && !terminalBox.contains(element));
    const after = controls.find(element => terminalBox.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING);
    const target = after || controls[0];
    if (target) target.focus(); else terminal.blur();
  }

  // The selection to the clipboard: through the browser's copy, which xterm.js fills with the selection.
  function copySelection() {
    const text = terminal.getSelection();
    if (text === '') return;
    if (!document.execCommand('copy') && navigator.clipboard) navigator.clipboard.writeText(text).catch(() => {});
  }

  const keyRule = window.NumoraParts.browserKeys();
  terminal.attachCustomKeyEventHandler(event => {
    const rule = keyRule(event, { selection: terminal.hasSelection(), running: state.phase === 'running' });
    switch (rule) {
      case 'program': return true;
      case 'paste': case 'focus-moves': return false;  // the browser's own work
      case 'copy':
        copySelection();
        // Ctrl-C lets the selection go once copied, so that the next Ctrl-C is the break again.
        if (!event.shiftKey) terminal.clearSelection();
        break;
      case 'leave': leaveTerminal(); break;
      case 'break': if (state.phase === 'running') keepTyped(Uint8Array.of(3)); break;
    }
    event.preventDefault();
    return false;
  });

  document.getElementById('start-again').addEventListener('click', start);
  document.getElementById('full-screen').addEventListener('click', async () => {
    try {
      await document.documentElement.requestFullscreen();
      if (navigator.keyboard && navigator.keyboard.lock) await navigator.keyboard.lock();
    } catch (error) {
      // Refused full screen or keyboard lock: the page goes on in its window.
    }
    terminal.focus();
  });

  async function open() {
    try {
      await window.numoraHost.fontReady;
      await document.fonts.load('16px "NUMORA Mono"');
    } catch (error) {
      // Without the page's font the terminal uses the browser's monospace font.
    }
    terminal.open(terminalBox);
    // The phone's keyboard: no corrections, no capitals of its own, no suggestions.
    const input = terminal.textarea;
    input.setAttribute('autocomplete', 'off');
    input.setAttribute('autocorrect', 'off');
    input.setAttribute('autocapitalize', 'none');
    input.setAttribute('spellcheck', 'false');
    input.setAttribute('aria-describedby', 'leave-note');
    // A tap on the screen puts the focus in the terminal, which raises a phone's keyboard.
    terminalBox.addEventListener('click', () => terminal.focus());
    window.NumoraParts.fitScreen(terminal, terminalBox);
    window.NumoraParts.touchKeys(terminal, document.getElementById('touch-keys'), text => terminal.input(text, true));
    start();
  }
  open();
})();
