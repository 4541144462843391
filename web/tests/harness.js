// What the page's tests and its benchmark share: a static server for the built
// page on the loopback address, Debian's chromium through playwright-core, and
// the canvas read and clicked in frame pixels.
'use strict';

const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '..', '..');
const page_dir = process.env.PLOTTER_WEB_DIR || path.join(root, 'build-web', 'site');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves dir on 127.0.0.1 at a free port; resolves to { url, close }.
// edit(name, bytes) may change a file on its way out (bytes null where dir has
// no such file), or give null for a 404.
function serve(dir = page_dir, edit = null) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir + path.sep)) { res.writeHead(403).end(); return; }
    fs.readFile(file, (err, bytes) => {
      if (err) bytes = null;
      if (edit) bytes = edit(path.relative(dir, file), bytes);
      if (!bytes) { res.writeHead(404).end(); return; }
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

// Opens the page in a context of its own and waits for its first frame
// (first_frame: false, only for the page to load).
async function open(browser, url, options = {}, { first_frame = true } = {}) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 1100 }, ...options });
  const page = await context.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(url);
  if (first_frame)
    await page.waitForFunction(() => window.Module && Module.plotterFirstFrameMs !== undefined);
  return page;
}

// Polls fn until it gives a true value; false after timeout_ms.
async function until(fn, timeout_ms = 5000) {
  const end = Date.now() + timeout_ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) return false;
    await new Promise((r) => setTimeout(r, 10));
  }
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

// The whole canvas as 0xRRGGBB numbers, row by row.
function frame(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d', { willReadFrequently: true }).getImageData(0, 0, c.width, c.height).data;
    const out = new Array(c.width * c.height);
    for (let i = 0; i < out.length; ++i) out[i] = (d[4 * i] << 16) | (d[4 * i + 1] << 8) | d[4 * i + 2];
    return out;
  });
}

// Pixels of colour in the frame rectangle (x0, y0)-(x1, y1), corners included.
async function count(page, x0, y0, x1, y1, colour) {
  return page.evaluate(([x0, y0, x1, y1, colour]) => {
    const d = document.getElementById('canvas').getContext('2d', { willReadFrequently: true })
      .getImageData(x0, y0, x1 - x0 + 1, y1 - y0 + 1).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) n += ((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]) === colour;
    return n;
  }, [x0, y0, x1, y1, colour]);
}

// A screenshot as the screen shows it, in device pixels (decode_png).
async function screenshot(page) {
  return decode_png(await page.screenshot());
}

// A PNG as Chromium and the plotter's tools write them, 8 bits a sample without
// interlace, RGB, RGBA or a palette's: { width, height, colour_type, palette
// (0xRRGGBB each, or null), at(x, y) as 0xRRGGBB, index(x, y) into the palette }.
function decode_png(png) {
  const zlib = require('node:zlib');
  let width = 0, height = 0, channels = 0, palette = null;
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = { 2: 3, 3: 1, 6: 4 }[body[9]];
      if (body[8] !== 8 || !channels || body[12] !== 0) throw new Error('unexpected PNG format');
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels, pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? pixels[y * stride + i - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? pixels[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predict = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      pixels[y * stride + i] = (row[i] + predict) & 255;
    }
  }
  const colours = palette && Array.from({ length: palette.length / 3 }, (_, i) => palette.readUIntBE(3 * i, 3));
  return { width, height, colour_type: { 3: 2, 1: 3, 4: 6 }[channels], palette: colours,
    index: (x, y) => pixels[y * stride + x * channels], at: (x, y) => {
    const i = y * stride + x * channels;
    if (palette) return palette.readUIntBE(3 * pixels[i], 3);
    return (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
  } };
}

// The program's 16 colours, by colour number.
const palette = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];

// Colours of the program's palette that the tests look for.
const colour = {
  blue: 0x0000AA, green: 0x00AA00, cyan: 0x00AAAA, red: 0xAA0000, magenta: 0xAA00AA,
  brown: 0xAA5500, lightgreen: 0x55FF55, lightcyan: 0x55FFFF, yellow: 0xFFFF55, white: 0xFFFFFF,
};

module.exports = { root, page_dir, serve, launch, open, until, pixel, wait_pixel, page_point, move, click,
  exit_code, frame, count, screenshot, decode_png, palette, colour };
