// The page around the plotter: lays the canvas out as large as the window
// lets it, the panel with the status line beside or below it; measures the
// display's refresh; says in one sentence why the program could not start;
// after the end offers to start it again; asks before a reload or a closed tab
// drops the curves; and keeps the page's files for use offline. Loaded before
// the program (data-program names its script, which follows), and the program
// takes this Module as its own.
'use strict';

var Module = (function () {
  const root = document.documentElement;
  const page = document.getElementById('page');
  const canvas = document.getElementById('canvas');
  const side = document.getElementById('side');
  const status = document.getElementById('status');
  const restart = document.getElementById('restart');
  const program = document.currentScript.dataset.program || 'plotter.js';
  const binary = program.replace(/\.js$/, '.wasm');
  // Room kept round the canvas for its focus outline, and the panel's least
  // width beside it.
  const margin = 4;
  const side_width = 220;
  let started = false, failed = false, leaving = false;

  // CSS pixels per frame pixel in a room of w x h. A whole number of device
  // pixels per frame pixel keeps every line as thick as the next, so it is
  // taken unless it leaves the picture small: below 3 device pixels and more
  // than a tenth short of the room, the picture fills the room instead.
  function scale_in(w, h) {
    const dpr = window.devicePixelRatio || 1;
    const fill = Math.max(Math.min(w / canvas.width, h / canvas.height), 0);
    const whole = Math.floor(fill * dpr + 1e-9);
    if (whole >= 3 || (whole >= 1 && whole >= 0.9 * fill * dpr)) return whole / dpr;
    return fill;
  }

  // The panel's height laid out below the canvas: its shown children and the gaps.
  function panel_height() {
    const style = getComputedStyle(side);
    let h = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom), shown = 0;
    for (const el of side.children) {
      const s = getComputedStyle(el);
      if (s.display === 'none' || s.position === 'absolute') continue;
      h += el.getBoundingClientRect().height;
      ++shown;
    }
    return Math.ceil(h + Math.max(shown - 1, 0) * parseFloat(style.rowGap || 0));
  }

  // To whole device pixels, so that a whole scale stays exact on the screen.
  function snap(v) {
    const dpr = window.devicePixelRatio || 1;
    return Math.round(v * dpr) / dpr;
  }

  // The canvas takes the larger of two layouts, the panel in the bar beside it
  // or below it; beside, it is centred in the window when the bar still holds
  // the panel.
  function fit() {
    if (!canvas) {
      side.style.top = '0px';
      return;
    }
    const vw = root.clientWidth, vh = root.clientHeight;
    const below_h = panel_height();
    const beside = scale_in(vw - side_width - 2 * margin, vh - 2 * margin);
    const below = scale_in(vw - 2 * margin, vh - below_h - 2 * margin);
    const scale = Math.max(beside, below);
    const w = canvas.width * scale, h = canvas.height * scale;
    let left, top;
    if (beside > below) {
      left = snap(Math.max(margin, Math.min((vw - w) / 2, vw - side_width - margin - w)));
      top = snap(Math.max(margin, (vh - h) / 2));
      Object.assign(side.style, { left: left + w + margin + 'px', top: '0px' });
    } else {
      // At the top, so that a device keyboard coming up leaves the picture
      // and the field below it in sight.
      left = snap(Math.max(margin, (vw - w) / 2));
      top = margin;
      Object.assign(side.style, { left: '0px', top: top + h + margin + 'px' });
    }
    page.classList.toggle('beside', beside > below);
    Object.assign(canvas.style, { left: left + 'px', top: top + 'px', width: w + 'px', height: h + 'px' });
  }
  let fit_due = false;
  function fit_soon() {
    if (fit_due) return;
    fit_due = true;
    requestAnimationFrame(() => { fit_due = false; fit(); });
  }
  // Browser zoom comes as a resize with another devicePixelRatio.
  window.addEventListener('resize', fit);
  new MutationObserver(fit_soon).observe(side,
    { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['hidden', 'class'] });
  fit();
  if (canvas) canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // Frames come at the display's rate; the median of a few intervals is it.
  function measure_refresh() {
    const times = [];
    function frame(t) {
      times.push(t);
      if (times.length < 13) return requestAnimationFrame(frame);
      const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
      Module._web_set_refresh_us(gaps[gaps.length >> 1] * 1000);
      keep_offline();
    }
    requestAnimationFrame(frame);
  }

  // --- Why the program could not start, in a sentence ---
  function fail(why) {
    if (failed) return;
    failed = true;
    status.textContent = 'Программа не запустилась: ' + why;
    status.dataset.failed = '';
    document.body.classList.add('failed');
  }
  // The file's own fetch says whether it is missing, unreachable or damaged.
  function diagnose(file) {
    fetch(file, { cache: 'no-store' }).then(async (r) => {
      if (!r.ok) return fail(`на сервере нет файла ${file} (ответ ${r.status}).`);
      if (file.endsWith('.wasm') && !WebAssembly.validate(await r.arrayBuffer()))
        return fail(`файл ${file} повреждён.`);
      fail(`файл ${file} не удалось выполнить.`);
    }, () => fail(`файл ${file} не загрузился: нет связи с сервером или браузер его не пропустил.`));
  }
  function load() {
    if (typeof WebAssembly !== 'object') {
      fail('этот браузер не выполняет WebAssembly.');
      return;
    }
    // The program's script is the page's own (its loading starts with the
    // page's); that it failed to load comes to the window, as it does not bubble.
    window.addEventListener('error', (e) => {
      if (e.target instanceof HTMLScriptElement && e.target.src.endsWith('/' + program)) diagnose(program);
    }, true);
    // A fetch of the WebAssembly that fails outright is not passed on by the
    // run-time: it is left a rejected promise.
    window.addEventListener('unhandledrejection', () => { if (!started) diagnose(binary); });
  }

  // --- The end, and leaving ---
  restart.addEventListener('click', () => {
    leaving = true;
    location.reload();
  });
  // Curves on the field, a reload or a closed tab asks first (the picture
  // differs from the one the program started with).
  window.addEventListener('beforeunload', (e) => {
    if (leaving || !started || !Module._web_picture_changed()) return;
    e.preventDefault();
    e.returnValue = '';
  });

  // The page's files are kept for a visit without a network; asked for once
  // the program runs, so as not to hold up its start.
  function keep_offline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('no offline copy:', e));
  }

  const module = {
    onRuntimeInitialized() {
      started = true;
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
      restart.hidden = false;
    },
    print(text) { console.log(text); },
    printErr(text) { console.warn(text); },
    onAbort(what) {
      console.warn('abort:', what);
      if (!started) {
        if (typeof WebAssembly === 'object') diagnose(binary);
        return;
      }
      status.textContent = 'Программа остановилась из-за внутренней ошибки.';
      status.dataset.exitCode = 'abort';
      document.body.classList.add('ended');
      restart.hidden = false;
    },
  };
  load();
  return module;
})();
