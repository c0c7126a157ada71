// Debian's chromium, headless, through playwright-core, for the page's tests and benchmark: the browser
// is the one on PATH (playwright-core brings none); as root, where its sandbox cannot start, it runs
// without it.
import { existsSync } from 'node:fs';
import { chromium } from 'playwright-core';

// The path of chromium on PATH.
export function chromiumPath() {
  for (const directory of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      if (directory !== '' && existsSync(`${directory}/${name}`)) return `${directory}/${name}`;
    }
  }
  throw new Error('chromium is not on PATH (apt-get install chromium)');
}

export function launchBrowser() {
  const asRoot = process.getuid && process.getuid() === 0;
  return chromium.launch({ executablePath: chromiumPath(), args: asRoot ? ['--no-sandbox'] : [] });
}
