// Debian's chromium or firefox-esr, headless, through puppeteer-core, for the page's tests and benchmark:
// the browser is the one on PATH (puppeteer-core brings none), Chromium driven over its DevTools protocol,
// Firefox over WebDriver BiDi, both in the time zone UTC. As root, where Chromium's sandbox cannot start,
// Chromium runs without it. Firefox gets a fresh profile in the temporary folder (TMPDIR), removed at its
// close. NUMORA_PAGE_BROWSER=firefox chooses Firefox; the default is Chromium.
import { existsSync } from 'node:fs';
import puppeteer from 'puppeteer-core';

const kBrowsers = {
  chromium: { names: ['chromium', 'chromium-browser'], package: 'chromium', engine: 'chrome' },
  firefox: { names: ['firefox-esr', 'firefox'], package: 'firefox-esr', engine: 'firefox' },
};

// The browser the page is tested in: chromium or firefox.
export function browserName() {
  const name = process.env.NUMORA_PAGE_BROWSER || 'chromium';
  if (!kBrowsers[name]) throw new Error(`NUMORA_PAGE_BROWSER=${name}: the page is tested in chromium or firefox`);
  return name;
}

// The path of the browser on PATH.
export function browserPath(name = browserName()) {
  for (const directory of (process.env.PATH || '').split(':')) {
    for (const file of kBrowsers[name].names) {
      if (directory !== '' && existsSync(`${directory}/${file}`)) return `${directory}/${file}`;
    }
  }
  throw new Error(`${name} is not on PATH (apt-get install ${kBrowsers[name].package})`);
}

// downloads: the folder Firefox saves downloads in (Chromium is told per context).
export function launchBrowser(name = browserName(), { downloads = '' } = {}) {
  const asRoot = process.getuid && process.getuid() === 0;
  const firefox = name === 'firefox';
  return puppeteer.launch({
    browser: kBrowsers[name].engine,
    protocol: firefox ? 'webDriverBiDi' : 'cdp',
    executablePath: browserPath(name),
    headless: true,
    args: asRoot && !firefox ? ['--no-sandbox'] : [],
    env: { ...process.env, TZ: 'UTC' },
    defaultViewport: { width: 1280, height: 720 },
    extraPrefsFirefox: firefox ? {
      'browser.shell.checkDefaultBrowser': false,
      'app.update.enabled': false,
      ...(downloads === '' ? {} : {
        'browser.download.dir': downloads,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.start_downloads_in_tmp_dir': false,
        'browser.download.alwaysOpenPanel': false,
      }),
    } : {},
  });
}
