// The browser side of the page tests: serves the built page on 127.0.0.1 (a plain static server on a free
// port), drives Debian's chromium or firefox-esr headless through puppeteer-core (scripts/page_browser.mjs:
// NUMORA_PAGE_BROWSER chooses), and answers the test's requests. NUMORA_PAGE_STRICT=1: the server sends
// the page's own Content-Security-Policy (src/platform/web/content_security_policy.txt) with every file.
//
// node page_driver.mjs PAGE_DIRECTORY. Requests come on standard input, one JSON object a line; each answer
// is "ok N" or "error TEXT" on one line, N lines of payload after "ok". It ends at the end of its input,
// closing the browser and the server.
//
// Requests:
//   {"op":"open","file":false,"time":"2026-01-01T12:00:00Z","strict":false}  a fresh page, from the server
//        (with the page's policy when strict) or from disk; the page's clock (Date) fixed at the time (none:
//        the real clock), in the time zone UTC; waits until the program runs
//   {"op":"type","text":"..."}      the text typed into the terminal, as xterm.js sends keys
//   {"op":"press","key":"Control+ArrowLeft"}  a key pressed on the keyboard (the browser's key events)
//   {"op":"snapshot"}  line 1: phase, exit status, bells, cursor row, column, shape, visible, alternate screen,
//        runs, print jobs, first screen in ms; lines 2 to 26: the 25 rows, trailing blanks dropped
//   {"op":"colours"}   25 lines of 80 cells "FG/BG" each (six hex digits, or "d" for the terminal's default)
//   {"op":"eval","js":"..."}   the value of the expression in the page, as JSON on one line
//   {"op":"download","job":1,"path":"..."}  saves print job 1 as its download link offers it
//   {"op":"pdf","job":1,"path":"..."}       opens job 1's printable view and saves the browser's PDF of it
//   {"op":"reload"}    reloads the page and waits until the program runs again
//   {"op":"errors"}    the page's uncaught errors and the policy violations it reported since the last ask
//   The open request may also give "width" and "height" (the window, CSS pixels), "scale" (the device
//   pixel ratio) and "touch" (a phone: touch and a coarse pointer).
//   {"op":"picture","top":2,"left":1,"bottom":24,"right":80}  a screenshot of those cells (rows and columns
//        1 and up), in device pixels: line 1 its width and height, line 2 the pixels other than #AAAAAA,
//        line 3 the largest difference of a channel between any pixel row and the first one, line 4 the
//        same between any pixel column and the first one
//   {"op":"tap","selector":"..."}   a tap (touch) on the middle of the element
//   {"op":"key","key":"Shift+Tab"}  a key pressed wherever the focus is
//   {"op":"insert","text":"..."}    text as a phone's keyboard (its input method) gives it
//   {"op":"axe","job":1}   axe-core's violations on the page (or on print job 1's printable view), one
//        "id: where" a line
//   {"op":"network","on":false}  the server drops every request (as a network that is gone), or serves again
//   {"op":"installability"}      Chromium's reasons why the page could not be installed as a web app
//   {"op":"rebuild"}   the server sends a service worker of another build from now on
import { mkdtemp, readdir, readFile, rename, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { browserName, launchBrowser } from '../../../scripts/page_browser.mjs';
import { pagePolicy, servePage } from '../../../scripts/serve_page.mjs';
import { decodePng } from './png.mjs';

const pageDirectory = process.argv[2];
const kWaitMs = 15000;
const kPollMs = 20;

// Under NUMORA_PAGE_STRICT=1 every page is served with the page's own policy; otherwise a page is when it
// asks for it.
const strictAlways = process.env.NUMORA_PAGE_STRICT === '1';
const server = await servePage(pageDirectory, 0);
const downloads = await mkdtemp(join(tmpdir(), 'downloads-'));
const browser = await launchBrowser(undefined, { downloads });
let context = null;
let page = null;
const pageErrors = [];

// Polls the condition in the page (a plain evaluation: no function compiled from a string in the page,
// which a strict policy would refuse) until it holds.
async function waitInPage(target, condition, what) {
  const deadline = Date.now() + kWaitMs;
  for (;;) {
    if (await target.evaluate(condition).catch(() => false)) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise(resolve => setTimeout(resolve, kPollMs));
  }
}

function waitUntilRunning() {
  return waitInPage(page, () => window.numoraPage && window.numoraPage.phase === 'running', 'the program to run');
}

// Before the page's own scripts: Date fixed at the time (timers and performance.now() run on), and the
// page's policy violations kept for the errors request.
function beforeThePage(fixedTime) {
  addEventListener('securitypolicyviolation', event => {
    (window.numoraViolations = window.numoraViolations || []).push(
      `refused by the page's policy (${event.violatedDirective}): ${event.blockedURI || 'inline'}`);
  });
  if (fixedTime === null) return;
  const RealDate = Date;
  const FixedDate = function (...values) {
    if (!new.target) return new RealDate(fixedTime).toString();
    return values.length === 0 ? new RealDate(fixedTime) : new RealDate(...values);
  };
  FixedDate.prototype = RealDate.prototype;
  FixedDate.now = () => fixedTime;
  FixedDate.parse = RealDate.parse;
  FixedDate.UTC = RealDate.UTC;
  window.Date = FixedDate;
}

async function open(request) {
  if (context) await context.close();
  server.policy = strictAlways || request.strict ? pagePolicy() : '';
  context = await browser.createBrowserContext({ downloadBehavior: { policy: 'allow', downloadPath: downloads } });
  page = await context.newPage();
  page.on('pageerror', error => pageErrors.push(error.message));
  await page.evaluateOnNewDocument(beforeThePage, request.time ? new Date(request.time).getTime() : null);
  if (request.width || request.scale || request.touch) {
    await page.setViewport({ width: request.width || 800, height: request.height || 600,
      deviceScaleFactor: request.scale || 1, hasTouch: !!request.touch, isMobile: !!request.touch });
  }
  const url = request.file ? `file://${pageDirectory}/index.html` : `http://127.0.0.1:${server.address().port}/`;
  await page.goto(url);
  await waitUntilRunning();
  return [];
}

// "Control+Shift+ArrowLeft": the modifiers held while the key is pressed.
async function press(key, where = '#terminal textarea') {
  const parts = key.split('+');
  const main = parts.pop();
  if (where) await page.focus(where);
  for (const modifier of parts) await page.keyboard.down(modifier);
  await page.keyboard.press(main);
  for (const modifier of parts.reverse()) await page.keyboard.up(modifier);
}

// The printable view of job n, opened through its link, once it has loaded.
async function openPrintView(job) {
  const opened = new Promise(resolve => page.once('popup', resolve));
  await page.click(`#print-job-${job} a.view`);
  const view = await Promise.race([opened, new Promise((_, reject) =>
    setTimeout(() => reject(new Error('the printable view did not open')), kWaitMs))]);
  await waitInPage(view, () => document.readyState === 'complete' && document.querySelector('.sheet') !== null,
    'the printable view');
  return view;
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

// Job n through its download link: the browser saves it in the downloads folder under the name the link
// gives it (Chromium as the context is told, Firefox as its profile is set up), and it is moved to the path.
async function download(request) {
  const name = await page.$eval(`#print-job-${request.job} a.download`, link => link.getAttribute('download'));
  if (!name || !/^[\w.-]+\.txt$/.test(name)) throw new Error(`the link offers no text file (${name})`);
  const saved = join(downloads, name);
  await rm(saved, { force: true });
  await page.click(`#print-job-${request.job} a.download`);
  const deadline = Date.now() + kWaitMs;
  for (;;) {
    const files = await readdir(downloads);
    if (files.includes(name) && !files.some(file => file.startsWith(name) && file !== name)) break;
    if (Date.now() > deadline) throw new Error(`the download of ${name} did not arrive (${files.join(' ')})`);
    await new Promise(resolve => setTimeout(resolve, kPollMs));
  }
  await rename(saved, request.path);
  return [];
}

async function pdf(request) {
  const view = await openPrintView(request.job);
  await view.pdf({ path: request.path, format: 'A4', preferCSSPageSize: true });
  await view.close();
  return [];
}

// The cells' rectangle on the page, in CSS pixels.
function cellsRect(request) {
  return page.evaluate(({ top, left, bottom, right }) => {
    const rows = document.querySelectorAll('#terminal .xterm-rows > div');
    const first = rows[top - 1].getBoundingClientRect();
    const last = rows[bottom - 1].getBoundingClientRect();
    const cell = first.width / 80;
    return { x: first.x + (left - 1) * cell, y: first.y, width: (right - left + 1) * cell, height: last.bottom - first.y };
  }, request);
}

async function picture(request) {
  const clip = await cellsRect(request);
  const { width, height, channels, pixels } = decodePng(Buffer.from(await page.screenshot({ clip })));
  let notGrey = 0;
  let rowSpread = 0;
  let columnSpread = 0;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = (y * width + x) * channels;
      if (pixels[at] !== 0xaa || pixels[at + 1] !== 0xaa || pixels[at + 2] !== 0xaa) ++notGrey;
      for (let c = 0; c < 3; ++c) {
        rowSpread = Math.max(rowSpread, Math.abs(pixels[at + c] - pixels[x * channels + c]));
        columnSpread = Math.max(columnSpread, Math.abs(pixels[at + c] - pixels[y * width * channels + c]));
      }
    }
  }
  return [`${width} ${height}`, `${notGrey}`, `${rowSpread}`, `${columnSpread}`];
}

async function tap(request) {
  const middle = await page.evaluate(selector => {
    const rect = document.querySelector(selector).getBoundingClientRect();
    return { x: rect.x + rect.width / 2, y: rect.y + rect.height / 2 };
  }, request.selector);
  await page.touchscreen.tap(middle.x, middle.y);
  return [];
}

async function axe(request) {
  const source = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
  const target = request.job ? await openPrintView(request.job) : page;
  await target.evaluate(source);
  const found = await target.evaluate(async () => {
    const results = await window.axe.run(document);
    return results.violations.map(v => `${v.id}: ${v.nodes.map(node => node.target.join(' ')).join(', ')}`);
  });
  if (target !== page) await target.close();
  return found;
}

async function answer(request) {
  switch (request.op) {
    case 'open': return open(request);
    case 'type':
      await page.evaluate(text => window.numoraPage.terminal.input(text, true), request.text);
      return [];
    case 'press':
      await press(request.key);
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
    case 'picture': return picture(request);
    case 'tap': return tap(request);
    case 'key':
      await press(request.key, null);
      return [];
    case 'insert':
      await page.keyboard.sendCharacter(request.text);
      return [];
    case 'axe': return axe(request);
    case 'rebuild': {
      const worker = await readFile(join(pageDirectory, 'numora_sw.js'), 'utf8');
      server.overrides.set('/numora_sw.js', worker.replace(/const kVersion = '[^']*'/, "const kVersion = 'another-build'"));
      return [];
    }
    case 'network':
      server.offline = !request.on;
      return [];
    case 'installability': {
      if (browserName() !== 'chromium') throw new Error('installability is a check of Chromium\'s');
      // In the browser's own profile: a private context never installs anything.
      const own = await browser.defaultBrowserContext().newPage();
      try {
        await own.goto(page.url());
        const session = await own.createCDPSession();
        const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
        return installabilityErrors.map(error => error.errorId);
      } finally {
        await own.close();
      }
    }
    case 'errors':
      return [...pageErrors.splice(0), ...await page.evaluate(() => (window.numoraViolations || []).splice(0))];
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
