// What the page's tests and its benchmark share: a static server for the built
// page on the loopback address, Debian's chromium through playwright-core, and
// the canvas read and clicked in frame pixels.
'use strict';

const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '..', '..');
const page_dir = process.env.PLOTTER_WEB_DIR || path.join(root, 'build-web');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
};

// Serves dir on 127.0.0.1 at a free port; resolves to { url, close }.
// edit(name, bytes) may change a file on its way out.
function serve(dir = page_dir, edit = null) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir + path.sep)) { res.writeHead(403).end(); return; }
    fs.readFile(file, (err, bytes) => {
      if (err) { res.writeHead(404).end(); return; }
      if (edit) bytes = edit(path.basename(file), bytes);
      res.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      res.end(bytes);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      close: () => new Promise((done) => server.close(done)),
    }));
  });
}

// The system's chromium, never a downloaded one; root runs it without the sandbox.
function launch() {
  const running_as_root = typeof process.getuid === 'function' && process.getuid() === 0;
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: running_as_root ? ['--no-sandbox'] : [],
  });
}

// Opens the page and waits for its first frame.
async function open(browser, url, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1100 }, ...options });
  const page = await context.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.plotterFirstFrameMs !== undefined);
  return page;
}

// Colour of frame pixel (x, y) as 0xRRGGBB.
function pixel(page, x, y) {
  return page.evaluate(([x, y]) => {
    const d = document.getElementById('canvas').getContext('2d', { willReadFrequently: true })
      .getImageData(x, y, 1, 1).data;
    return (d[0] << 16) | (d[1] << 8) | d[2];
  }, [x, y]);
}

// Waits until frame pixel (x, y) shows colour; false after timeout_ms.
async function wait_pixel(page, x, y, colour, timeout_ms = 5000) {
  try {
    await page.waitForFunction(([x, y, colour]) => {
      const d = document.getElementById('canvas').getContext('2d', { willReadFrequently: true })
        .getImageData(x, y, 1, 1).data;
      return ((d[0] << 16) | (d[1] << 8) | d[2]) === colour;
    }, [x, y, colour], { timeout: timeout_ms, polling: 10 });
    return true;
  } catch {
    return false;
  }
}

// Where frame pixel (x, y) lies on the page, in CSS pixels: its centre.
async function page_point(page, x, y) {
  const box = await page.locator('#canvas').boundingBox();
  return { x: box.x + (x + 0.5) * box.width / 640, y: box.y + (y + 0.5) * box.height / 480 };
}

async function move(page, x, y) {
  const p = await page_point(page, x, y);
  await page.mouse.move(p.x, p.y);
}

async function click(page, x, y) {
  await move(page, x, y);
  await page.mouse.down();
  await page.mouse.up();
}

// The exit code the page reports, once the program has ended.
async function exit_code(page, timeout_ms = 5000) {
  const status = page.locator('#status[data-exit-code]');
  await status.waitFor({ timeout: timeout_ms });
  return { code: Number(await status.getAttribute('data-exit-code')), text: await status.textContent() };
}

// Colours of the program's palette that the tests look for.
const colour = {
  blue: 0x0000AA, green: 0x00AA00, cyan: 0x00AAAA, red: 0xAA0000, magenta: 0xAA00AA,
  brown: 0xAA5500, lightgreen: 0x55FF55, lightcyan: 0x55FFFF, yellow: 0xFFFF55, white: 0xFFFFFF,
};

module.exports = { root, page_dir, serve, launch, open, pixel, wait_pixel, page_point, move, click,
  exit_code, colour };
