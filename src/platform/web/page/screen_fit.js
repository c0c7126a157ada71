// The size and place of NUMORA's terminal on the page: always 80 by 25 cells, as wide as the window allows
// (never wider, so a phone need not pan), each row a whole number of device pixels high and starting on a
// device pixel, and the font as high as the row, so that no seam shows between rows and box lines join at
// any display scaling.
'use strict';

window.NumoraParts = window.NumoraParts || {};

window.NumoraParts.fitScreen = (terminal, box) => {
  const kColumns = 80;
  const kLargestRowPx = 20;   // the row height on a wide screen, in CSS pixels
  const kLayoutUnit = 64;     // Chromium places boxes in 1/64ths of a CSS pixel (Firefox in 1/60ths)
  const kTries = 32;

  // The font's height (its ascent and descent, which box glyphs fill) and advance per pixel of font size,
  // measured as the terminal measures its cells (a canvas's font metrics), at a size that keeps the
  // fractions.
  function fontShape() {
    const size = 1000;
    const context = document.createElement('canvas').getContext('2d');
    context.font = `${size}px ${terminal.options.fontFamily}`;
    const metrics = context.measureText('W');
    if (metrics.fontBoundingBoxAscent > 0) {
      return { height: (metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent) / size, advance: metrics.width / size };
    }
    const probe = document.createElement('span');
    probe.textContent = 'W'.repeat(10);
    probe.style.fontFamily = terminal.options.fontFamily;
    probe.style.fontSize = `${size}px`;
    probe.style.lineHeight = 'normal';
    probe.style.position = 'absolute';
    probe.style.visibility = 'hidden';
    probe.style.whiteSpace = 'pre';
    document.body.appendChild(probe);
    const rect = probe.getBoundingClientRect();
    probe.remove();
    return { height: rect.height / size, advance: rect.width / size / 10 };
  }

  const exact = value => Math.abs(value * kLayoutUnit - Math.round(value * kLayoutUnit)) < 1e-6;

  // The largest row height up to `most` CSS pixels that is whole in device pixels and, where one is
  // near (a screen at most a tenth narrower), also exact in the browser's layout units.
  function rowHeight(most, ratio) {
    const deviceRows = Math.max(1, Math.floor(most * ratio + 1e-6));
    for (let rows = deviceRows; rows > 0 && rows >= deviceRows * 0.9; --rows) {
      if (exact(rows / ratio)) return rows / ratio;
    }
    return Math.floor(deviceRows / ratio * kLayoutUnit) / kLayoutUnit;
  }

  // The nearest place at or after `place` (CSS pixels) that is on a device pixel and a layout unit.
  function snapped(place, ratio) {
    const first = Math.ceil(place * ratio - 1e-6);
    for (let pixel = first; pixel < first + kTries; ++pixel) {
      if (exact(pixel / ratio)) return pixel / ratio;
    }
    return first / ratio;
  }

  function nudge(name, value) {
    box.style.setProperty(name, `${value}px`);
  }

  let shape = null;
  function fit() {
    shape = shape || fontShape();
    const ratio = window.devicePixelRatio || 1;
    const sides = element => {
      const style = getComputedStyle(element);
      return (parseFloat(style.paddingLeft) || 0) + (parseFloat(style.paddingRight) || 0);
    };
    // The window's width less the paddings around the screen and a pixel for the nudge.
    const room = document.documentElement.clientWidth - sides(box) - sides(box.parentElement) - 1;
    const widest = room / kColumns / shape.advance * shape.height;
    const row = rowHeight(Math.min(kLargestRowPx, widest), ratio);
    if (terminal.options.fontSize !== row / shape.height) terminal.options.fontSize = row / shape.height;
    // The screen on a device pixel: moved right and down by less than a pixel, the page around it unmoved.
    nudge('--numora-nudge-left', 0);
    nudge('--numora-nudge-top', 0);
    const screen = box.querySelector('.xterm-screen') || box;
    const rect = screen.getBoundingClientRect();
    const left = rect.left + window.scrollX;
    const top = rect.top + window.scrollY;
    nudge('--numora-nudge-left', snapped(left, ratio) - left);
    nudge('--numora-nudge-top', snapped(top, ratio) - top);
  }

  let ratioWatch = null;
  function watchRatio() {
    if (ratioWatch) ratioWatch.removeEventListener('change', refit);
    ratioWatch = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    ratioWatch.addEventListener('change', refit);
  }
  function refit() {
    fit();
    watchRatio();
  }
  window.addEventListener('resize', fit);
  if (document.fonts) document.fonts.addEventListener('loadingdone', () => { shape = null; fit(); });
  refit();
  return fit;
};
