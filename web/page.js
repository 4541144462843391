// The page around the plotter: lays the canvas out as large as the window
// lets it, in whole device pixels where it can, the panel with the status line
// beside or below it; offers a keypad while a number is read; measures the
// display's refresh; says in one sentence why the program could not start;
// after the end offers to start it again; asks before a reload or a closed tab
// drops the curves; keeps the page's files for use offline and says when a new
// version is ready. Loads the program (data-program names its script,
// data-binary its WebAssembly), which takes this Module as its own.
'use strict';

var Module = (function () {
  const root = document.documentElement;
  const page = document.getElementById('page');
  const canvas = document.getElementById('canvas');
  const side = document.getElementById('side');
  const status = document.getElementById('status');
  const restart = document.getElementById('restart');
  const field = document.getElementById('keys');
  const asked = document.getElementById('asked');
  const keypad = document.getElementById('keypad');
  const spoken = document.getElementById('spoken');
  const script = document.currentScript;
  const program = script.dataset.program || 'plotter.js';
  const binary = script.dataset.binary || program.replace(/\.js$/, '.wasm');
  const build = script.dataset.build || '';
  // The gap between the canvas and the panel (where the focus outline shows),
  // and the panel's least width beside the canvas.
  const gap = 4;
  const side_width = 220;
  let started = false, failed = false, leaving = false;

  // CSS pixels per frame pixel in a room of w x h. A whole number of device
  // pixels per frame pixel keeps every line as thick as the next, so it is
  // taken unless it leaves the picture small: below 3 device pixels and more
  // than a tenth short of the room, the picture fills the room instead.
  function scale_in(w, h) {
    const dpr = window.devicePixelRatio || 1;
    const fill = Math.max(Math.min(w / 640, h / 480), 0);
    const whole = Math.floor(fill * dpr + 1e-6);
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
    // The panel's height as it would be below, across the window.
    side.style.left = '0px';
    page.classList.remove('beside');
    const below_h = panel_height();
    const beside = scale_in(vw - side_width - gap, vh);
    const below = scale_in(vw, vh - below_h - gap);
    const scale = Math.max(beside, below);
    const w = 640 * scale, h = 480 * scale;
    let left, top;
    if (beside > below) {
      left = snap(Math.max(0, Math.min((vw - w) / 2, vw - side_width - gap - w)));
      top = snap(Math.max(0, (vh - h) / 2));
      Object.assign(side.style, { left: left + w + gap + 'px', top: '0px' });
    } else {
      // At the top, so that a device keyboard coming up leaves the picture
      // and the field below it in sight.
      left = snap(Math.max(0, (vw - w) / 2));
      top = 0;
      Object.assign(side.style, { left: '0px', top: top + h + gap + 'px' });
    }
    page.classList.toggle('beside', beside > below);
    Object.assign(canvas.style, { left: left + 'px', top: top + 'px', width: w + 'px', height: h + 'px' });
    canvas.classList.add('placed');
    // The program's pointer events take the canvas's new place.
    if (window.Module && Module.plotterPlaced) Module.plotterPlaced();
    float_field();
  }

  // A device keyboard that covers the panel (the visible part of the window
  // ends above it) has the field placed just above it; the picture stays.
  let natural_bottom = 0;
  function float_field() {
    const view = window.visualViewport;
    const up = view && document.activeElement === field && field.classList.contains('wanted') &&
      view.height < root.clientHeight - 60;
    // Where the field is in the panel decides, not where it was placed.
    const floating = field.classList.contains('floating');
    const bottom = floating ? natural_bottom : field.getBoundingClientRect().bottom;
    const covered = !!up && bottom > view.offsetTop + view.height;
    if (covered !== floating) {
      natural_bottom = bottom;
      field.classList.toggle('floating', covered);
    }
    if (covered) {
      field.style.left = view.offsetLeft + 8 + 'px';
      field.style.top = view.offsetTop + view.height - field.offsetHeight - 4 + 'px';
    } else {
      field.style.left = field.style.top = '';
    }
  }
  // A touch screen keeps the keypad's room from the start, so that a read
  // changes nothing of the picture.
  if (navigator.maxTouchPoints > 0) page.classList.add('pad');
  let fit_due = false;
  function fit_soon() {
    if (fit_due) return;
    fit_due = true;
    requestAnimationFrame(() => { fit_due = false; fit(); });
  }
  // Browser zoom comes as a resize with another devicePixelRatio.
  window.addEventListener('resize', fit);
  if (window.visualViewport) {
    window.visualViewport.addEventListener('resize', float_field);
    window.visualViewport.addEventListener('scroll', float_field);
  }
  field.addEventListener('focus', () => setTimeout(float_field, 300));
  field.addEventListener('blur', float_field);
  // The focus outline is for those who move the focus with keys.
  document.addEventListener('keydown', (e) => { if (e.key === 'Tab') root.classList.add('keyboard'); }, true);
  document.addEventListener('pointerdown', () => root.classList.remove('keyboard'), true);
  // The live region for screen readers is out of the layout: the lines told
  // to it change nothing of it.
  new MutationObserver((changes) => {
    if (changes.some((c) => !spoken.contains(c.target))) fit_soon();
  }).observe(side,
    { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['hidden', 'class'] });
  fit();
  if (canvas) {
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    // The canvas's context is made while the program downloads, not in its
    // way to the first frame: the program asks for the same and has this one.
    canvas.getContext('2d', { alpha: false, willReadFrequently: true });
  }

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
    // The program's script (fetched from the start, as the page preloads it).
    const tag = document.createElement('script');
    tag.src = program;
    tag.async = true;
    tag.onerror = () => diagnose(program);
    document.body.appendChild(tag);
    // A fetch of the WebAssembly that fails outright is not passed on by the
    // run-time: it is left a rejected promise. The program's end leaves one
    // too, 'unwind', by which it drops its stack: no error.
    window.addEventListener('unhandledrejection', (e) => {
      if (e.reason === 'unwind') e.preventDefault();
      else if (!started) diagnose(binary);
    });
  }

  // --- The keypad: taps feed the line as typed keys do ---
  // A tap leaves the focus where it is, so that a device keyboard that is up
  // stays up, and one that is down stays down.
  keypad.addEventListener('pointerdown', (e) => { if (e.target.closest('button')) e.preventDefault(); });
  keypad.addEventListener('mousedown', (e) => e.preventDefault());
  keypad.addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (!b || !started) return;
    if (b.dataset.key !== undefined) Module._web_key(Number(b.dataset.key));
    else for (const c of b.dataset.text) Module._web_typed(c.codePointAt(0));
  });

  // --- The end, and leaving ---
  restart.addEventListener('click', () => {
    leaving = true;
    location.reload();
  });
  // Curves on the field, a reload or a closed tab asks first.
  window.addEventListener('beforeunload', (e) => {
    if (leaving || !started || !Module._web_curves_shown()) return;
    e.preventDefault();
    e.returnValue = '';
  });

  // The page's files are kept for a visit without a network; asked for once
  // the program runs, so as not to hold up its start. A worker of another
  // build than this page's taking over means a new version is ready: the next
  // load brings it. Looked for hourly too.
  function keep_offline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    const workers = navigator.serviceWorker;
    const had = !!workers.controller;
    workers.addEventListener('message', (e) => {
      if (e.data && e.data.build && e.data.build !== build && had)
        document.getElementById('update').hidden = false;
    });
    workers.addEventListener('controllerchange', () => {
      if (workers.controller) workers.controller.postMessage('build');
    });
    workers.register('sw.js').then((registration) => {
      setInterval(() => registration.update().catch(() => {}), 3600 * 1000);
    }, (e) => console.warn('no offline copy:', e));
  }

  // What each run-time error means, beside its number.
  const meanings = {
    106: 'неверный формат числа', 200: 'деление на ноль',
    205: 'переполнение в вычислениях с плавающей точкой',
    207: 'недопустимая операция в вычислениях с плавающей точкой',
    255: 'прервана клавишами Ctrl+Break',
  };

  const module = {
    onRuntimeInitialized() {
      started = true;
      status.textContent = 'Программа работает.';
      measure_refresh();
    },
    // Laid out again and focused at the next frame, not in the program's way
    // to its first: the canvas has its place from the start.
    plotterOpened() {
      requestAnimationFrame(() => {
        fit();
        canvas.focus({ preventScroll: true });
      });
    },
    // A read begins (on) or ends; keypad: the page's keypad is wanted.
    plotterReading(on, pad) {
      page.classList.toggle('reading', on);
      page.classList.toggle('pad', pad);
      fit();
    },
    // What the read asks: the caption and the prompt it begins under.
    plotterAsked(lines) {
      asked.textContent = lines.join(' — ');
    },
    plotterEnded(code) {
      const meaning = meanings[code];
      status.textContent = 'Программа завершилась с кодом ' + code + (meaning ? ': ' + meaning : '') + '.';
      if (meaning && code !== 255) {
        const p = document.createElement('p');
        p.textContent = 'Ошибка ' + code + ': ' + meaning + '.';
        spoken.appendChild(p);
      }
      page.classList.remove('reading', 'pad');
      status.dataset.exitCode = String(code);
      document.body.classList.add('ended');
      restart.hidden = false;
      fit();
    },
    // The WebAssembly compiled as index.html began it, or here where that
    // failed (a server that does not call it application/wasm); a fetch or a
    // compilation that fails says why.
    instantiateWasm(imports, receive) {
      const compiled = Promise.resolve(window.plotterCompiled).then((m) => m ||
        fetch(binary, { credentials: 'same-origin' }).then((r) => {
          if (!r.ok) throw new Error(r.status);
          return r.arrayBuffer();
        }).then((bytes) => WebAssembly.compile(bytes)));
      compiled.then((m) => WebAssembly.instantiate(m, imports).then((instance) => receive(instance, m)))
        .catch(() => diagnose(binary));
      return {};
    },
    // The WebAssembly of this build, whatever the script's own idea of its name.
    locateFile(name, prefix) {
      return name.endsWith('.wasm') ? prefix + binary : prefix + name;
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
