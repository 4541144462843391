// The page around the plotter: lays the canvas out at a whole multiple of the
// frame's size that fits, measures the display's refresh, and says when the
// program has ended and with which code. Loaded before plotter.js, which takes
// this Module as its own.
'use strict';

var Module = (function () {
  const status = document.getElementById('status');
  const canvas = document.getElementById('canvas');
  // Room kept below the canvas for the status line.
  const below = 40;

  // Whole device pixels per frame pixel, as many as fit; on a screen smaller
  // than the frame, the largest size that fits.
  function fit() {
    const w = canvas.width, h = canvas.height;
    const dpr = window.devicePixelRatio || 1;
    const room_w = Math.max(document.documentElement.clientWidth - 16, 1);
    const room_h = Math.max(window.innerHeight - 16 - below, 1);
    const whole = Math.floor(Math.min(room_w * dpr / w, room_h * dpr / h));
    const scale = whole >= 1 ? whole / dpr : Math.min(room_w / w, room_h / h);
    canvas.style.width = w * scale + 'px';
    canvas.style.height = h * scale + 'px';
  }
  if (canvas) {
    window.addEventListener('resize', fit);
    fit();
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  }

  // Frames come at the display's rate; the median of a few intervals is it.
  function measure_refresh() {
    const times = [];
    function frame(t) {
      times.push(t);
      if (times.length < 13) return requestAnimationFrame(frame);
      const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
      Module._web_set_refresh_us(gaps[gaps.length >> 1] * 1000);
    }
    requestAnimationFrame(frame);
  }

  return {
    onRuntimeInitialized() {
      status.textContent = 'Программа работает.';
      measure_refresh();
    },
    plotterOpened() {
      fit();
      canvas.focus({ preventScroll: true });
    },
    plotterEnded(code) {
      status.textContent = 'Программа завершилась с кодом ' + code + '.';
      status.dataset.exitCode = String(code);
      document.body.classList.add('ended');
    },
    print(text) { console.log(text); },
    printErr(text) { console.warn(text); },
    onAbort(what) {
      status.textContent = 'Программа прервана: ' + what;
      status.dataset.exitCode = 'abort';
    },
  };
})();
