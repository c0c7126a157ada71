// The browser side of the page tests: serves the built page on 127.0.0.1 (a plain static server on a free
// port), drives Debian's chromium headless through playwright-core, and answers the test's requests.
//
// node page_driver.mjs PAGE_DIRECTORY. Requests come on standard input, one JSON object a line; each answer
// is "ok N" or "error TEXT" on one line, N lines of payload after "ok". It ends at the end of its input,
// closing the browser and the server.
//
// Requests:
//   {"op":"open","file":false,"time":"2026-01-01T12:00:00Z"}  a fresh page, from the server or from disk; the
//        browser's clock fixed at the time (none: the real clock), in the time zone UTC; waits until the
//        program runs
//   {"op":"type","text":"..."}      the text typed into the terminal, as xterm.js sends keys
//   {"op":"press","key":"Control+ArrowLeft"}  a key pressed on the keyboard (the browser's key events)
//   {"op":"snapshot"}  line 1: phase, exit status, bells, cursor row, column, shape, visible, alternate screen,
//        runs, print jobs, first screen in ms; lines 2 to 26: the 25 rows, trailing blanks dropped
//   {"op":"colours"}   25 lines of 80 cells "FG/BG" each (six hex digits, or "d" for the terminal's default)
//   {"op":"eval","js":"..."}   the value of the expression in the page, as JSON on one line
//   {"op":"download","job":1,"path":"..."}  saves print job 1 through its download link
//   {"op":"pdf","job":1,"path":"..."}       opens job 1's printable view and saves Chromium's PDF of it
//   {"op":"reload"}    reloads the page and waits until the program runs again
import { createInterface } from 'node:readline';
import { launchBrowser } from '../../../scripts/page_browser.mjs';
import { servePage } from '../../../scripts/serve_page.mjs';

const pageDirectory = process.argv[2];
const kWaitMs = 15000;

const server = await servePage(pageDirectory, 0);
const browser = await launchBrowser();
let context = null;
let page = null;
const pageErrors = [];

async function waitUntilRunning() {
  await page.waitForFunction(() => window.numoraPage && window.numoraPage.phase === 'running', null,
    { timeout: kWaitMs });
}

async function open(request) {
  if (context) await context.close();
  context = await browser.newContext({ timezoneId: 'UTC', acceptDownloads: true });
  page = await context.newPage();
  page.on('pageerror', error => pageErrors.push(error.message));
  if (request.time) await page.clock.setFixedTime(new Date(request.time));
  const url = request.file ? `file://${pageDirectory}/index.html` : `http://127.0.0.1:${server.address().port}/`;
  await page.goto(url);
  await waitUntilRunning();
  return [];
}

function snapshot() {
  return page.evaluate(() => {
    const state = window.numoraPage;
    const terminal = state.terminal;
    const buffer = terminal.buffer.active;
    const core = terminal._core;
    const shown = core && core.coreService ? !core.coreService.isCursorHidden : true;
    const shape = (core && core.coreService.decPrivateModes.cursorStyle) || terminal.options.cursorStyle;
    const rows = [];
    for (let y = 0; y < terminal.rows; ++y) rows.push(buffer.getLine(y).translateToString(true).replace(/ +$/, ''));
    const head = [state.phase, state.exitStatus === null ? -1 : state.exitStatus, state.bells, buffer.cursorY + 1, buffer.cursorX + 1,
      shape, shown ? 1 : 0, buffer.type === 'alternate' ? 1 : 0, state.runs, state.printJobs.length,
      state.firstScreenMs === null ? -1 : Math.round(state.firstScreenMs)];
    return [head.join(' '), ...rows];
  });
}

function colours() {
  return page.evaluate(() => {
    const terminal = window.numoraPage.terminal;
    const buffer = terminal.buffer.active;
    const cell = buffer.getNullCell();
    const hex = (value, isDefault) => isDefault ? 'd' : value.toString(16).padStart(6, '0');
    const lines = [];
    for (let y = 0; y < terminal.rows; ++y) {
      const line = buffer.getLine(y);
      const cells = [];
      for (let x = 0; x < terminal.cols; ++x) {
        line.getCell(x, cell);
        cells.push(`${hex(cell.getFgColor(), cell.isFgDefault())}/${hex(cell.getBgColor(), cell.isBgDefault())}`);
      }
      lines.push(cells.join(' '));
    }
    return lines;
  });
}

async function download(request) {
  const [file] = await Promise.all([
    page.waitForEvent('download', { timeout: kWaitMs }),
    page.click(`#print-job-${request.job} a.download`),
  ]);
  await file.saveAs(request.path);
  return [];
}

async function pdf(request) {
  const [view] = await Promise.all([
    context.waitForEvent('page', { timeout: kWaitMs }),
    page.click(`#print-job-${request.job} a.view`),
  ]);
  await view.waitForLoadState();
  await view.emulateMedia({ media: 'print' });
  await view.pdf({ path: request.path, format: 'A4', preferCSSPageSize: true });
  await view.close();
  return [];
}

async function answer(request) {
  switch (request.op) {
    case 'open': return open(request);
    case 'type':
      await page.evaluate(text => window.numoraPage.terminal.input(text, true), request.text);
      return [];
    case 'press':
      await page.focus('#terminal textarea');
      await page.keyboard.press(request.key);
      return [];
    case 'snapshot': return snapshot();
    case 'colours': return colours();
    case 'eval': return [JSON.stringify(await page.evaluate(request.js)) ?? 'undefined'];
    case 'download': return download(request);
    case 'pdf': return pdf(request);
    case 'reload':
      await page.reload();
      await waitUntilRunning();
      return [];
    case 'errors': return pageErrors.splice(0);
    default: throw new Error(`unknown request ${request.op}`);
  }
}

const input = createInterface({ input: process.stdin });
for await (const line of input) {
  if (line.trim() === '') continue;
  try {
    const lines = await answer(JSON.parse(line));
    process.stdout.write(`ok ${lines.length}\n${lines.map(text => `${text.replace(/\n/g, ' ')}\n`).join('')}`);
  } catch (error) {
    process.stdout.write(`error ${String(error && error.message ? error.message : error).split('\n')[0]}\n`);
  }
}
await browser.close();
server.close();
