'use strict';
// Where a placed video shows: its box in the window, the part of it that the
// room page leaves visible (a tile half scrolled out of its list), and the
// rounding of the frame it shows in. Loaded before room.js; a plain script so
// that the rule can be run on its own.
var QuorvaneVideoFrame = (function () {
  // The CSS of the video's element: `rect` and `visible` in window pixels,
  // `mirrored` for a local camera (the element is drawn flipped, so its
  // left and right insets trade places), `radius` the frame's corner radius.
  // The element's own corners are rounded (border-radius with overflow
  // hidden), so the video's square corners never stick out of a rounded tile;
  // the cut of a half visible tile stays straight, as its frame's does.
  function style(rect, visible, mirrored, radius) {
    const fromLeft = visible.x - rect.x;
    const fromRight = rect.x + rect.width - (visible.x + visible.width);
    const top = visible.y - rect.y;
    const bottom = rect.y + rect.height - (visible.y + visible.height);
    const corner = Math.max(0, Number(radius) || 0);
    return {
      left: rect.x + 'px',
      top: rect.y + 'px',
      width: rect.width + 'px',
      height: rect.height + 'px',
      borderRadius: corner + 'px',
      overflow: 'hidden',
      clipPath: `inset(${top}px ${mirrored ? fromLeft : fromRight}px ${bottom}px ${mirrored ? fromRight : fromLeft}px)`,
    };
  }

  return { style };
})();
