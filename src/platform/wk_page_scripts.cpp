/*
 * Three self-contained JavaScript programs, held as raw string constants, that turn page events
 * into messages for the host's script message handlers. Each is wrapped in an arrow function
 * called at once, which keeps its helpers and state out of the page's globals. The handlers are
 * looked up when an event fires, not when the script loads.
 */
#include "platform/wk_page_scripts.h"

namespace vardik_platform {

// `armed` carries a press over to the next mousemove. That move or a mouseup clears it, so one
// press posts `start-move` at most once. The check of `event.buttons & 1` drops a move that comes
// after a release the page was not told of.
const char* const kDragRegionScript = R"JS((() => {
  const handlers = () => window.webkit && window.webkit.messageHandlers;
  const excluded = 'button, a, input, select, textarea, [role="button"], [data-vardik-no-drag]';
  const inRegion = (event) => {
    const target = event.target instanceof Element ? event.target : null;
    return !!target && !!target.closest('[data-vardik-drag-region]') && !target.closest(excluded);
  };
  let armed = false;
  window.addEventListener('mousedown', (event) => {
    // Moving starts on the first move, not on the press, so that double clicks still arrive.
    armed = event.button === 0 && event.detail < 2 && inRegion(event);
  }, true);
  window.addEventListener('mousemove', (event) => {
    if (!armed) return;
    armed = false;
    if (event.buttons & 1) handlers().vardikWindow.postMessage('start-move');
  }, true);
  window.addEventListener('mouseup', () => { armed = false; }, true);
  window.addEventListener('dblclick', (event) => {
    if (event.button !== 0 || !inRegion(event)) return;
    handlers().ipc.postMessage(JSON.stringify({ cmd: 'ext:window|toggle_maximize', args: {} }));
  }, true);
})();)JS";

// The scheme is checked on the resolved URL, so a relative href in a page of another scheme is not
// handed on. `preventDefault` comes after every check: a click that is not taken keeps its normal
// effect.
const char* const kLinkClickScript = R"JS((() => {
  // On window, in the bubbling phase: every listener of the page has had its turn.
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const target = event.target instanceof Element ? event.target : null;
    const link = target && target.closest('a[href]');
    if (!link) return;
    const opensNewWindow = (link.getAttribute('target') || '').toLowerCase() === '_blank';
    if (!opensNewWindow && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(link.href, document.baseURI); } catch (_) { return; }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
    event.preventDefault();
    window.webkit.messageHandlers.ipc.postMessage(
      JSON.stringify({ cmd: 'ext:opener|open_url', args: { url: url.href } }));
  }, false);
})();)JS";

// `console.log('a', {b: 1})` is posted as `console.log: a {"b":1}`. JSON.stringify gives undefined
// for a function and throws on a cycle, and both fall back to String. The original method is bound
// before it is replaced, so the wrapper can still call it.
const char* const kConsoleRelayScript = R"JS((() => {
  const text = (part) => {
    if (typeof part === 'string') return part;
    if (part instanceof Error) return part.stack ? `${part}\n${part.stack}` : String(part);
    try {
      const json = JSON.stringify(part);
      return json === undefined ? String(part) : json;
    } catch (_) {
      return String(part);
    }
  };
  const relay = (kind, parts) => {
    try {
      window.webkit.messageHandlers.vardikConsole.postMessage(`${kind}: ${parts.map(text).join(' ')}`);
    } catch (_) { /* the relay never breaks the page */ }
  };
  for (const level of ['debug', 'log', 'info', 'warn', 'error']) {
    const original = console[level].bind(console);
    console[level] = (...parts) => { relay(`console.${level}`, parts); original(...parts); };
  }
  window.addEventListener('error', (event) => relay('uncaught error',
    [event.error ?? event.message, `(${event.filename}:${event.lineno}:${event.colno})`]));
  window.addEventListener('unhandledrejection', (event) => relay('unhandled rejection', [event.reason]));
})();)JS";

}  // namespace vardik_platform
