// What the page does by where it comes from. From a server (http or https): it registers its service
// worker (numora_sw.js), which keeps the page's files so that it runs without a network and installs as
// a web app (numora.webmanifest). From disk (file:), where a page may not load a font file beside it, it
// loads the font from a stylesheet that holds it; no service worker there. window.numoraHost.fontReady
// settles once the font's stylesheet is in.
'use strict';

(() => {
  const fromDisk = location.protocol === 'file:';
  let fontReady = Promise.resolve();
  if (fromDisk) {
    fontReady = new Promise(resolve => {
      const link = document.createElement('link');
      link.rel = 'stylesheet';
      link.href = 'numora_font_disk.css';
      link.onload = resolve;
      link.onerror = resolve;  // without it the terminal uses the browser's monospace font
      document.head.appendChild(link);
    });
  } else {
    // The font and the program's WebAssembly fetched now, beside the scripts, not one after the other
    // when the page asks for them.
    for (const [href, kind, type] of [['numora_mono.woff2', 'font', 'font/woff2'], ['numora.wasm', 'fetch', 'application/wasm']]) {
      const link = document.createElement('link');
      link.rel = 'preload';
      link.as = kind;
      link.type = type;
      link.crossOrigin = 'anonymous';
      link.href = href;
      document.head.appendChild(link);
    }
  }
  if (!fromDisk && 'serviceWorker' in navigator && window.isSecureContext) {
    // After the load, so that the program's first screen does not wait for the files the worker keeps.
    addEventListener('load', () => {
      navigator.serviceWorker.register('numora_sw.js').catch(() => {
        // A browser that refuses the worker (private mode, a policy) runs the page from the network.
      });
    });
  }
  window.numoraHost = { fromDisk, fontReady };
})();
