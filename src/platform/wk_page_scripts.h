#pragma once
// Scripts the host adds to every page at document start.
namespace vardik_platform {

// Title-bar moving: a primary press inside [data-vardik-drag-region], outside buttons,
// links, form fields and [data-vardik-no-drag], followed by the first move with the button
// held, asks the host to start a window move; a double click toggles maximise through the
// granted extension command.
extern const char* const kDragRegionScript;

// Links handed to the system: a primary click not cancelled by the page, without Meta or
// Alt, on a link that opens in a new window or is made with Ctrl or Shift, whose scheme is
// http, https, mailto or tel.
extern const char* const kLinkClickScript;

// The test build's: the page's console calls, uncaught errors and unhandled rejections,
// each as one text "kind: message" to the `vardikConsole` handler, before the page's own
// scripts run.
extern const char* const kConsoleRelayScript;

}  // namespace vardik_platform
