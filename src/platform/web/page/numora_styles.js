// The terminal's own styles without inline styles, so that the page runs on a host whose
// Content-Security-Policy allows only the page's own stylesheets (style-src 'self'): xterm.js writes the
// rules it computes (its colours, the cell size) into <style> elements and a cell's exact colours into
// its style attribute with setAttribute, both of which such a policy refuses. Here each <style> element
// the page's scripts ask for is a stand-in that holds its rules in a constructed stylesheet of the
// document (document.adoptedStyleSheets), and a style attribute set by a script goes in through the
// element's style declaration: ways of the page's own scripts that the policy does not govern, while
// styles in markup (what the policy guards against) stay refused. Loaded before xterm.js; the page has
// no inline style of its own.
'use strict';

(() => {
  if (typeof CSSStyleSheet !== 'function' || !('adoptedStyleSheets' in Document.prototype)) return;
  const createElement = Document.prototype.createElement;

  function adopt(sheet, adopted) {
    const sheets = document.adoptedStyleSheets.filter(other => other !== sheet);
    document.adoptedStyleSheets = adopted ? [...sheets, sheet] : sheets;
  }

  // xterm.js adds each of its style elements to the document as it makes it and sets its rules after.
  function styleStandIn(document) {
    const element = createElement.call(document, 'numora-style');
    element.hidden = true;
    const sheet = new CSSStyleSheet();
    let rules = '';
    const setRules = text => {
      rules = String(text ?? '');
      sheet.replaceSync(rules);
      adopt(sheet, true);
    };
    const rulesProperty = { get: () => rules, set: setRules, configurable: true };
    Object.defineProperty(element, 'textContent', rulesProperty);
    Object.defineProperty(element, 'innerText', rulesProperty);
    Object.defineProperty(element, 'sheet', { get: () => sheet, configurable: true });
    // Its rules go when xterm.js removes it.
    const remove = element.remove.bind(element);
    element.remove = () => {
      remove();
      adopt(sheet, false);
    };
    return element;
  }

  Document.prototype.createElement = function (name, options) {
    if (typeof name === 'string' && name.toLowerCase() === 'style') return styleStandIn(this);
    return createElement.call(this, name, options);
  };

  const setAttribute = Element.prototype.setAttribute;
  Element.prototype.setAttribute = function (name, value) {
    if (typeof name === 'string' && name.toLowerCase() === 'style' && this.style) {
      this.style.cssText = String(value);
    } else {
      setAttribute.call(this, name, value);
    }
  };
})();
