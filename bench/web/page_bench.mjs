// The page's speed in headless Chromium (NUMORA_PAGE_BROWSER=firefox: in Firefox): node
// bench/web/page_bench.mjs [PAGE_DIRECTORY] (default build-web/page, built by bash scripts/web.sh). It
// serves the page on 127.0.0.1 as a strict host does (its precompressed files, its own policy) and prints,
// with its target:
//   the bytes of one load, the files compressed as the browser accepts them, and the same with gzip
//   alone and with Brotli for every file that has it (target: 250 KB)
//   the program's first screen after the start of the load (target: within 200 ms), median of 5 loads
//   a typed key on the terminal's screen, from the key to the frame that shows it (target: one frame,
//   16 ms), median and slowest of 20 keys
//   10^5 sets made, from the printer answer to the next question, the real clock (target: within 3 times
//   the native build's whole run of the same dialogue, build/numora with redirected streams, when built)
//   Ctrl-C while 10^6 sets are made, from the key to "*Break*" on the screen (target: 50 ms), and the
//   longest the page went without a turn meanwhile
//   the size of numora.wasm (target: under 300 KB)
// A benchmark, not a test: run it on an otherwise idle machine.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { launchBrowser } from '../../scripts/page_browser.mjs';
import { pagePolicy, servePage } from '../../scripts/serve_page.mjs';

const directory = resolve(process.argv[2] || 'build-web/page');
const server = await servePage(directory, 0, { policy: pagePolicy() });
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchBrowser();

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const report = (what, value, target) => console.log(`${what.padEnd(52)} ${value.padStart(12)}   (target ${target})`);

async function openPage() {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.numoraPage && window.numoraPage.firstScreenMs !== null);
  return page;
}

// Types text in the page and waits until some row of the terminal contains the wanted text.
async function typeAndWait(page, text, wanted) {
  return page.evaluate(async ([text, wanted]) => {
    const terminal = window.numoraPage.terminal;
    const shows = () => {
      const buffer = terminal.buffer.active;
      for (let y = 0; y < terminal.rows; ++y) if (buffer.getLine(y).translateToString(true).includes(wanted)) return true;
      return false;
    };
    const start = performance.now();
    terminal.input(text, true);
    while (!shows()) await new Promise(r => setTimeout(r, 1));
    return performance.now() - start;
  }, [text, wanted]);
}

// What one load of the page takes (its own requests; the service worker fetches the files again after the
// load, to keep them), as sent, and what it would take with gzip alone and with Brotli for every file that
// has one beside it.
const first = await openPage();
const loaded = await first.evaluate(() => [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
  .map(entry => [new URL(entry.name).pathname.split('/').pop() || 'index.html', entry.encodedBodySize]));
await first.close();
let sent = 0;
let gzip = 0;
let brotli = 0;
const packed = (file, suffix) => statSync(existsSync(`${file}${suffix}`) ? `${file}${suffix}` : file).size;
for (const [name, size] of loaded) {
  if (!/\.(html|js|css|wasm|woff2)$/.test(name)) continue;
  sent += size;
  const file = `${directory}/${name}`;
  gzip += packed(file, '.gz');
  brotli += packed(file, '.br');
}
report('one load as sent (html, js, wasm, css, font)', `${(sent / 1000).toFixed(0)} KB`, '250 KB');
report('  with gzip alone / with Brotli', `${(gzip / 1000).toFixed(0)} / ${(brotli / 1000).toFixed(0)} KB`, '250 KB');

const loads = [];
for (let i = 0; i < 5; ++i) {
  const page = await openPage();
  loads.push(await page.evaluate(() => window.numoraPage.firstScreenMs));
  await page.close();
}
report('first screen after the start of the load', `${median(loads).toFixed(0)} ms`, '200 ms');

const page = await openPage();
await typeAndWait(page, 'N\r', 'How many quick pick');
// Each key is typed at a random moment of a frame; what counts is the frame that shows it: the next one.
const keys = await page.evaluate(async () => {
  const terminal = window.numoraPage.terminal;
  let frames = 0;
  const countFrames = () => { frames += 1; requestAnimationFrame(countFrames); };
  requestAnimationFrame(countFrames);
  const results = [];
  for (let i = 0; i < 20; ++i) {
    await new Promise(r => setTimeout(r, Math.random() * 16));
    const key = i % 2 === 0 ? String(i % 10) : '\x7f';
    const start = performance.now();
    const startFrame = frames;
    await new Promise(resolve => {
      const before = terminal.buffer.active.getLine(7).translateToString(true);
      const done = terminal.onRender(() => {
        if (terminal.buffer.active.getLine(7).translateToString(true) !== before) {
          done.dispose();
          resolve();
        }
      });
      terminal.input(key, true);
    });
    results.push({ ms: performance.now() - start, frames: frames - startFrame });
  }
  return results;
});
const keyMs = keys.map(key => key.ms);
report('typed key on the screen (median / slowest of 20)', `${median(keyMs).toFixed(1)} / ${Math.max(...keyMs).toFixed(1)} ms`,
  '16 ms');
report('  in the frame after the key (slowest of 20)', `frame ${Math.max(...keys.map(key => key.frames))}`, 'frame 1');

await typeAndWait(page, '100000\r', 'print out of theses');
const sets = await typeAndWait(page, 'N\r', 'see the numbers');
// The native build's whole run of 10^5 sets, in a folder of its own (it writes lotto.tmp there).
const native = resolve('build/numora');
if (existsSync(native)) {
  const folder = mkdtempSync(join(tmpdir(), 'numora-bench-'));
  const runs = [];
  for (let i = 0; i < 3; ++i) {
    const start = performance.now();
    const run = spawnSync(native, [], { cwd: folder, input: 'N\n100000\nN\nN\nN\nN\nN\n', stdio: ['pipe', 'ignore', 'ignore'] });
    if (run.status === 0) runs.push(performance.now() - start);
  }
  rmSync(folder, { recursive: true, force: true });
  const nativeMs = runs.length > 0 ? median(runs) : NaN;
  report('10^5 sets made (the native build\'s whole run)', `${(sets / 1000).toFixed(2)} s (${(nativeMs / 1000).toFixed(2)} s)`,
    `${(3 * nativeMs / 1000).toFixed(2)} s`);
} else {
  report('10^5 sets made', `${(sets / 1000).toFixed(2)} s`, '3 times the native build (build/numora not built)');
}
await page.close();

const breakPage = await openPage();
await typeAndWait(breakPage, 'N\r', 'How many quick pick');
await typeAndWait(breakPage, '1000000\r', 'print out of theses');
const broken = await breakPage.evaluate(async () => {
  const terminal = window.numoraPage.terminal;
  let longest = 0;
  let last = performance.now();
  const timer = setInterval(() => { const now = performance.now(); longest = Math.max(longest, now - last); last = now; }, 1);
  terminal.input('N\r', true);
  await new Promise(r => setTimeout(r, 100));
  const start = performance.now();
  terminal.input('\x03', true);
  const shows = () => terminal.buffer.active.getLine(5).translateToString(true).startsWith('*Break*');
  while (!shows()) await new Promise(r => setTimeout(r, 1));
  clearInterval(timer);
  return { latency: performance.now() - start, longest };
});
report('Ctrl-C during 10^6 sets to "*Break*" on the screen', `${broken.latency.toFixed(0)} ms`, '50 ms');
report('longest the page waited for a turn meanwhile', `${broken.longest.toFixed(0)} ms`, 'a frame or two');
report('numora.wasm', `${(statSync(`${directory}/numora.wasm`).size / 1024).toFixed(0)} KB`, 'under 300 KB');

await browser.close();
server.close();
