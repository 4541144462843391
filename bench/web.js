#!/usr/bin/env node
// The web page against the window build, side by side:
//   - the size of each of the site's files and of them all, plain and as a
//     server sends them compressed, with gzip -9 and with brotli at its best;
//   - time from navigation to the first frame on the canvas, beside a page
//     with one blank canvas that puts one frame into it (loads alternating,
//     each in a fresh browser context that is given time to start before it
//     navigates, so that neither load pays for the one before): for both, the
//     first put that shows the axes' colour at frame pixel (319, 155), which
//     the plotter's picture has from its first frame on, and the end of the
//     browser's rendering of the frame after that put, when it is on the
//     screen; the page as the site has it (not the counted variant);
//   - CPU share of an idle plotter over 10 s, the pointer resting in the field;
//   - passes of the main loop per second while the button is held and the
//     pointer goes round a circle in the field at 60 moves a second (the
//     readout follows it): per second of wall time, and per second that the
//     loop ran: less the time it waited for input (the window), less the
//     browser's own turns, in a wait or a poll's yield (the page). The loop
//     runs for a few milliseconds a second, so its figure is the median of
//     rounds, the page's and the window's alternating.
//
//   node bench/web.js [seconds of moving, default 5] [rounds, default 5]
//   node bench/web.js --first-frame [loads of each, default 15]    that alone
//
// Needs the page built (tools/web-build.sh) and, but for --first-frame, its
// counted variant (cmake --build --preset web --target plotter_counted, which
// goes to build-web/counted/ and is served in the page's place) and the window's
// counted build (cmake --build build --target plotter_counted). The page runs
// in Debian's headless chromium; the window under a private Xvfb of 640 x 480,
// driven by xdotool. The page's CPU is its renderer's as the browser reports it
// (and the whole browser's beside it); the window's is the plotter process's.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { spawn, execFileSync } = require('node:child_process');
const h = require('../web/tests/harness.js');

const first_only = process.argv[2] === '--first-frame';
const held_s = first_only ? 0 : Number(process.argv[2] || 5);
const rounds = first_only ? 0 : Number(process.argv[3] || 5);
const loads = first_only ? Number(process.argv[3] || 15) : 15;
// The pointer's path: 60 places a second round a circle in the field.
const path_points = Array.from({ length: Math.round(held_s * 60) }, (_, i) => [
  Math.round(400 + 40 * Math.cos(i / 10)), Math.round(300 + 40 * Math.sin(i / 10))]);
const native_dir = path.join(h.root, 'build');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function need(file, how) {
  if (!fs.existsSync(file)) {
    console.error(`missing ${file}: ${how}`);
    process.exit(1);
  }
}
const counted_dir = path.join(h.page_dir, '..', 'counted');
need(path.join(h.page_dir, 'index.html'), 'run tools/web-build.sh');
if (!first_only) {
  need(path.join(counted_dir, 'plotter_counted.wasm'),
    'run cmake --build --preset web --target plotter_counted');
  need(path.join(native_dir, 'plotter_counted'), 'run cmake --build build --target plotter_counted');
}

const kb = (n) => (n / 1024).toFixed(1) + ' KiB';
const pct = (x) => x.toFixed(2) + ' %';
const median = (a) => [...a].sort((x, y) => x - y)[a.length >> 1];

// Each file of the site, and all of them: what a first visit fetches.
function sizes() {
  const rows = [], total = [0, 0, 0];
  const names = fs.readdirSync(h.page_dir, { recursive: true })
    .filter((n) => fs.statSync(path.join(h.page_dir, n)).isFile()).sort();
  for (const name of names) {
    const bytes = fs.readFileSync(path.join(h.page_dir, name));
    const n = [bytes.length, zlib.gzipSync(bytes, { level: 9 }).length,
      zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
        [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } }).length];
    n.forEach((v, i) => { total[i] += v; });
    rows.push([name, ...n.map(kb)]);
  }
  rows.push(['all of them', ...total.map(kb)]);
  return rows;
}

// Put first into both pages' heads, before anything else runs: the time of
// the first put that shows the axes' colour at frame pixel (319, 155), and of
// the end of the rendering that shows it (a message posted from the next
// animation frame's callback is taken once that frame is painted).
const probe_script = `<script>
(function () {
  var put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, dx, dy, x, y, w, h) {
    put.apply(this, arguments);
    if (window.benchFirstFrameMs !== undefined || dx !== 0 || dy !== 0) return;
    if (arguments.length >= 7 && !(319 >= x && 319 < x + w && 155 >= y && 155 < y + h)) return;
    var d = image.data, i = (155 * image.width + 319) * 4;
    if (d[i] !== 0xAA || d[i + 1] !== 0x55 || d[i + 2] !== 0) return;
    window.benchFirstFrameMs = performance.now();
    requestAnimationFrame(function () {
      var painted = new MessageChannel();
      painted.port1.onmessage = function () { window.benchShownMs = performance.now(); };
      painted.port2.postMessage(0);
    });
  };
})();
</script>`;

// The browser's own turns from now on: the program, suspended, hands the
// browser its turn when it sets Module.plotterWake to the function that ends
// the wait, and has it back when that function clears it (a poll's yield and
// a wait alike); what is before and after (suspending and resuming the
// program's stack) is the loop's.
function time_turns() {
  let value = Module.plotterWake, since = value ? performance.now() : 0;
  window.benchTurns = { ms: 0, since: () => since };
  Object.defineProperty(Module, 'plotterWake', {
    configurable: true,
    get() { return value; },
    set(f) {
      const now = performance.now();
      if (f && !since) since = now;
      if (!f && since) { benchTurns.ms += now - since; since = 0; }
      value = f;
    },
  });
}

// The yardstick for the first frame: one blank canvas of the frame's size,
// one frame put into it (blue, the axis column brown), timed as the plotter's is.
const blank_page = `<!doctype html>
<html><head><meta charset="utf-8"><title>blank</title>${probe_script}</head><body>
<canvas id="canvas" width="640" height="480"></canvas>
<script>
var context = document.getElementById('canvas').getContext('2d', { alpha: false, willReadFrequently: true });
var pixels = new Uint8ClampedArray(640 * 480 * 4), words = new Uint32Array(pixels.buffer);
words.fill(0xFFAA0000);
for (var y = 50; y < 430; ++y) words[y * 640 + 319] = 0xFF0055AA;
context.putImageData(new ImageData(pixels, 640, 480), 0, 0);
var Module = { plotterFirstFrameMs: performance.now() };
</script></body></html>`;

// The site with the probe, and the blank page beside it.
const probed_page = (name, bytes) => {
  if (name === 'blank.html') return Buffer.from(blank_page);
  if (name === 'index.html') return Buffer.from(String(bytes).replace('<head>', '<head>' + probe_script));
  return bytes;
};

// The page's counted variant: the same page loading plotter_counted.js, which
// comes from its own folder.
const counted_page = (name, bytes) => {
  if (name === 'index.html')
    return Buffer.from(String(bytes).replace(/"plotter\.[0-9a-f]{12}\.(js|wasm)"/g, '"plotter_counted.$1"'));
  if (name.startsWith('plotter_counted.')) return fs.readFileSync(path.join(counted_dir, name));
  return bytes;
};

// Navigation to the first frame, the page and the blank canvas alternating:
// [put, shown] in ms for each load. A fresh context starts a renderer (and
// the last one's goes): that is over before the navigation begins.
async function first_frames(browser) {
  const server = await h.serve(h.page_dir, probed_page);
  const page_times = [], blank_times = [];
  try {
    for (let i = 0; i < loads; ++i) {
      for (const [url, times] of [[server.url + 'blank.html', blank_times], [server.url, page_times]]) {
        const context = await browser.newContext({ viewport: { width: 1400, height: 1100 } });
        const page = await context.newPage();
        await sleep(300);
        await page.goto(url);
        await page.waitForFunction(() => window.benchShownMs !== undefined);
        times.push(await page.evaluate(() => [window.benchFirstFrameMs, window.benchShownMs]));
        await context.close();
      }
    }
  } finally {
    await server.close();
  }
  return { page: page_times, blank: blank_times };
}

async function cpu_times(cdp) {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  const t = { renderer: 0, all: 0 };
  for (const p of processInfo) {
    t.all += p.cpuTime;
    if (p.type === 'renderer') t.renderer += p.cpuTime;
  }
  return t;
}

// The idle share on the counted page.
async function page_figures(browser, server) {
  const cdp = await browser.newBrowserCDPSession();
  const page = await h.open(browser, server.url);
  await h.move(page, 400, 300);
  await sleep(500);
  const c0 = await cpu_times(cdp), t0 = Date.now();
  await sleep(10000);
  const c1 = await cpu_times(cdp), wall = (Date.now() - t0) / 1000;
  await page.context().close();
  return { idle: { renderer: 100 * (c1.renderer - c0.renderer) / wall,
    all: 100 * (c1.all - c0.all) / wall } };
}

// One round of the loop's figure on a page of its own.
async function page_busy(browser, server) {
  const page = await h.open(browser, server.url);
  await h.move(page, 400, 300);
  await sleep(500);
  await page.evaluate(time_turns);
  // The page's loop runs while the browser does not have its turn.
  const counts = () => page.evaluate(() => {
    const now = performance.now(), since = benchTurns.since();
    return { passes: Module._counted_passes(),
      waited_us: 1000 * (benchTurns.ms + (since ? now - since : 0)), at_us: now * 1000 };
  });
  await h.move(page, ...path_points[0]);
  await page.mouse.down();
  await sleep(500);
  const a = await counts();
  const start = Date.now();
  const box = await page.locator('#canvas').boundingBox();
  for (const [i, [x, y]] of path_points.entries()) {
    await page.mouse.move(box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 480);
    await sleep(start + (i + 1) * 1000 / 60 - Date.now());
  }
  const b = await counts();
  await page.mouse.up();
  await page.context().close();
  return rates(a, b);
}

function rates(a, b) {
  const passes = b.passes - a.passes, wall_us = b.at_us - a.at_us;
  const ran_us = wall_us - (b.waited_us - a.waited_us);
  return { wall: passes / (wall_us / 1e6), ran: passes / (ran_us / 1e6),
    ran_share: 100 * ran_us / wall_us, moves: path_points.length / (wall_us / 1e6) };
}

// The window build under Xvfb: its idle share (idle) and a round of the loop's figure.
async function window_figures(idle_too) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'plotter-bench-'));
  const counts_file = path.join(dir, 'counts');
  // PLOTTER_BENCH_DISPLAY (":N") names the server's display; otherwise the first free one.
  const fixed = process.env.PLOTTER_BENCH_DISPLAY;
  const xvfb = spawn('Xvfb', [...(fixed ? [fixed] : ['-displayfd', '1']), '-screen', '0', '640x480x24',
    '-nolisten', 'tcp'], { stdio: ['ignore', 'pipe', 'ignore'] });
  const display = fixed || ':' + (await new Promise((resolve) => {
    xvfb.stdout.once('data', (d) => resolve(String(d).trim()));
  }));
  if (fixed) await sleep(500);
  const env = { ...process.env, DISPLAY: display, PLOTTER_COUNTS: counts_file };
  const xdo = (...args) => execFileSync('xdotool', args, { env });
  const plotter = spawn(path.join(native_dir, 'plotter_counted'), [], { env, stdio: 'ignore' });
  const read = () => {
    // The plotter's clock is the monotonic one, as process.hrtime's.
    const b = fs.readFileSync(counts_file);
    const at_us = Number(process.hrtime.bigint() / 1000n), since = Number(b.readBigUInt64LE(16));
    return { passes: Number(b.readBigUInt64LE(0)),
      waited_us: Number(b.readBigUInt64LE(8)) + (since > 0 ? at_us - since : 0), at_us };
  };
  const cpu = () => {
    const stat = fs.readFileSync(`/proc/${plotter.pid}/stat`, 'utf8');
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return (Number(f[11]) + Number(f[12])) / 100; // utime, stime in clock ticks
  };
  try {
    // The loop is running once it has made a pass.
    for (let i = 0; i < 200; ++i) {
      await sleep(50);
      if (fs.existsSync(counts_file) && fs.statSync(counts_file).size >= 24 && read().passes > 0)
        break;
    }
    xdo('mousemove', '400', '300');
    await sleep(500);
    let idle = 0;
    if (idle_too) {
      const c0 = cpu(), t0 = Date.now();
      await sleep(10000);
      idle = 100 * (cpu() - c0) / ((Date.now() - t0) / 1000);
    }

    xdo('mousemove', ...path_points[0].map(String));
    xdo('mousedown', '1');
    await sleep(500);
    const a = read();
    xdo(...path_points.flatMap(([x, y]) => ['mousemove', String(x), String(y), 'sleep', '0.0167']));
    const b = read();
    xdo('mouseup', '1');
    await sleep(200);
    xdo('mousemove', '195', '5', 'click', '1'); // the close box
    await Promise.race([new Promise((r) => plotter.once('exit', r)), sleep(3000)]);
    return { idle, busy: rates(a, b) };
  } finally {
    if (plotter.exitCode === null) plotter.kill();
    // Gone before the next round's server takes the display.
    const xvfb_gone = new Promise((r) => xvfb.once('exit', r));
    xvfb.kill();
    await Promise.race([xvfb_gone, sleep(3000)]);
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

(async () => {
  console.log('%s %s %s %s', 'sizes'.padEnd(22), 'plain'.padStart(10), 'gzip -9'.padStart(10),
    'brotli'.padStart(10));
  for (const [name, plain, gz, br] of sizes())
    console.log('%s %s %s %s', name.padEnd(22), plain.padStart(10), gz.padStart(10), br.padStart(10));

  const browser = await h.launch();
  let first, web, win;
  const page_rounds = [], window_rounds = [];
  let server = null;
  try {
    first = await first_frames(browser);
    if (!first_only) {
      server = await h.serve(h.page_dir, counted_page);
      web = await page_figures(browser, server);
      for (let r = 0; r < rounds; ++r) {
        page_rounds.push(await page_busy(browser, server));
        const w = await window_figures(r === 0);
        if (r === 0) win = w;
        window_rounds.push(w.busy);
      }
    }
  } finally {
    await browser.close();
    if (server) await server.close();
  }
  const spread = (a) => `median ${median(a).toFixed(1)} ms, ${Math.min(...a).toFixed(1)} to ${Math.max(...a).toFixed(1)} ms`;
  console.log('\nnavigation to first frame (%d loads each, alternating)', loads);
  for (const [label, at] of [['on the screen (its rendering done)', 1], ['put into the canvas', 0]]) {
    const page = first.page.map((t) => t[at]), blank = first.blank.map((t) => t[at]);
    console.log('  %s', label);
    console.log('    the page: %s', spread(page));
    console.log('    a blank canvas: %s', spread(blank));
    console.log('    the page / the blank canvas: %s x%s', (median(page) / median(blank)).toFixed(2),
      at ? ' (goal at most 2 x)' : '');
  }
  if (first_only) return;
  // Each figure the median of its rounds.
  const middle = (list) => {
    const out = {};
    for (const key of Object.keys(list[0])) out[key] = median(list.map((r) => r[key]));
    return out;
  };
  web.busy = middle(page_rounds);
  win.busy = middle(window_rounds);
  const spread_of = (list) => `${Math.min(...list.map((r) => r.ran)).toFixed(0)}-${Math.max(...list.map((r) => r.ran)).toFixed(0)}`;
  console.log('\n%s %s %s', ''.padEnd(44), 'page'.padStart(12), 'window'.padStart(12));
  const row = (label, p, w) => console.log('%s %s %s', label.padEnd(44), p.padStart(12), w.padStart(12));
  row('idle CPU share over 10 s', pct(web.idle.renderer), pct(win.idle));
  row('  (whole browser)', pct(web.idle.all), '');
  row(`passes/s, button held and moving, ${held_s} s`, web.busy.wall.toFixed(0), win.busy.wall.toFixed(0));
  row('  pointer moves/s it got', web.busy.moves.toFixed(0), win.busy.moves.toFixed(0));
  row(`passes/s of the time the loop ran (${rounds} rounds)`, web.busy.ran.toFixed(0), win.busy.ran.toFixed(0));
  row('  its rounds, lowest-highest', spread_of(page_rounds), spread_of(window_rounds));
  row('share of the time the loop ran', pct(web.busy.ran_share), pct(win.busy.ran_share));
  console.log('\npasses/s of the time the loop ran, the page / the window: %s x (goal at least 0.9 x)',
    (web.busy.ran / win.busy.ran).toFixed(2));
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
