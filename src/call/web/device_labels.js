'use strict';
// How the room's page finds the device chosen in the settings among its own.
// The settings know a device by the label Qt Multimedia gives it; the browser
// engine adds " (vid:pid)" to the label of a USB device ("HD Webcam
// (046d:0825)"), which Qt's description lacks. Loaded before room.js; a plain
// script so that the rule can be run on its own.
var QuorvaneDeviceLabels = (function () {
  const usbSuffix = / \([0-9a-f]{4}:[0-9a-f]{4}\)$/i;

  function withoutUsbSuffix(label) {
    return String(label).replace(usbSuffix, '');
  }

  // The device of that kind whose label is the chosen one, else the first
  // whose label is the same once the USB suffix is taken from both; none
  // without a label.
  function find(devices, kind, label) {
    if (!label) return undefined;
    const ofKind = devices.filter((d) => d.kind === kind);
    const exact = ofKind.find((d) => d.label === label);
    if (exact) return exact;
    const wanted = withoutUsbSuffix(label);
    return ofKind.find((d) => d.label && withoutUsbSuffix(d.label) === wanted);
  }

  return { withoutUsbSuffix, find };
})();
