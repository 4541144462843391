// The web page end to end in Debian's headless chromium, driven as a person
// would: the pointer and keys through the browser's own input, the screen read
// back from the canvas (and from screenshots where the scaling is the point).
//
//   node --test web/tests/page.test.js    after tools/web-build.sh
//
// Places are frame pixels: the vertical axis in column 319, the horizontal one
// in row 239; row 1's item box (y=k*x+b) at (15, 35); the forward box at (195,
// 95), the close box at (195, 5); the "В" of the prompt at (1, 10); a pixel of
// page 2's first caption that page 1 leaves green (50, 14) and one of page 1's
// that page 2 leaves green (69, 13); the echo's first cells (0, 32)-(23, 47).
//
// The program waits without end for the keys of a number, so a picture that
// reached the canvas while it waits (the prompt, the echo of what was typed,
// the last picture) shows that no wait begins with a picture not shown.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./harness.js');
const { colour } = h;

let server, browser;
before(async () => {
  server = await h.serve();
  browser = await h.launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const echo_cells = [0, 32, 23, 47];
const echoed = async (page) => (await h.count(page, ...echo_cells, colour.white)) > 0;

// A click (or a tap) on y=k*x+b, until its prompt shows: the plotter reads then.
async function click_item_row1(page, touch) {
  if (touch) {
    const p = await h.page_point(page, 15, 35);
    await page.touchscreen.tap(p.x, p.y);
  } else {
    await h.click(page, 15, 35);
  }
  assert.ok(await h.wait_pixel(page, 1, 10, colour.magenta), 'the prompt never showed');
}

// A key of the Russian layout, as the browser reports it: the letter as its key.
async function russian_key(page, letter, code) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: letter, code, text: letter });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: letter, code });
  await cdp.detach();
}

describe('start-up', () => {
  it('shows the axes on blue, no panel before the first press, the canvas taking the keys', async () => {
    const page = await h.open(browser, server.url);
    for (const [x, y] of [[319, 60], [319, 155], [319, 420], [60, 239], [400, 239], [580, 239]])
      assert.equal(await h.pixel(page, x, y), colour.brown, `axis at (${x}, ${y})`);
    for (const [x, y] of [[317, 155], [321, 155], [405, 236], [405, 242], [0, 479], [639, 0], [639, 479],
      [185, 50], [100, 100]])
      assert.equal(await h.pixel(page, x, y), colour.blue, `background at (${x}, ${y})`);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
    assert.equal(await page.locator('#status').getAttribute('data-exit-code'), null);
    // The page makes the canvas's context before the program asks for it: the
    // program has the one it asks for, opaque and kept for reading.
    assert.deepEqual(await page.evaluate(() => {
      const a = document.getElementById('canvas').getContext('2d').getContextAttributes();
      return [a.alpha, a.willReadFrequently];
    }), [false, true]);
    await page.context().close();
  });
});

// Windows the page must fill: desktops, a maximised browser on a 1080p screen,
// a tablet, a phone either way up (touch, three device pixels a CSS pixel).
const phone = { isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
const windows = {
  desktop: { viewport: { width: 1400, height: 1100 } },
  retina: { viewport: { width: 800, height: 600 }, deviceScaleFactor: 2 },
  big: { viewport: { width: 2000, height: 1600 } },
  maximised: { viewport: { width: 1920, height: 969 } },
  laptop: { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 2 },
  tablet: { viewport: { width: 1180, height: 820 }, hasTouch: true },
  small: { viewport: { width: 500, height: 400 } },
  portrait: { viewport: { width: 390, height: 844 }, ...phone },
  landscape: { viewport: { width: 844, height: 390 }, ...phone },
};

// A tap on a phone, else a click.
const tapped = new WeakSet();
async function press(page, x, y) {
  if (!tapped.has(page)) return h.click(page, x, y);
  const p = await h.page_point(page, x, y);
  await page.touchscreen.tap(p.x, p.y);
}
// Text from a phone's keyboard into the field it types in, brought up by a
// tap on the field, else keys.
async function type(page, text) {
  if (!tapped.has(page)) return page.keyboard.type(text);
  if (await page.evaluate(() => document.activeElement.id) !== 'keys') await page.locator('#keys').tap();
  await page.keyboard.insertText(text);
}
async function open_in(window) {
  const page = await h.open(browser, server.url, windows[window]);
  if (windows[window].isMobile) tapped.add(page);
  return page;
}

// Where the drawn cursor's tip is, from its first white row (the pixel right
// of the tip, two rows down), looked for round (x, y) on the blue field.
async function cursor_tip(page, x, y) {
  return page.evaluate(([x, y]) => {
    const d = document.getElementById('canvas').getContext('2d', { willReadFrequently: true })
      .getImageData(x - 8, y - 8, 24, 24).data;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 255)
        return [x - 8 + (i / 4) % 24 - 1, y - 8 + Math.floor(i / 4 / 24) - 2];
    }
    return null;
  }, [x, y]);
}

describe('scale and pointer', () => {
  // Where whole device pixels per frame pixel make a large enough picture, the
  // canvas takes them (css_width, device); otherwise it fills the room, with
  // the panel beside or below it.
  const cases = [
    { name: 'two device pixels a frame pixel', window: 'desktop', css_width: 1280, device: 2 },
    { name: 'three device pixels', window: 'big', css_width: 1920, device: 3 },
    { name: 'a maximised browser on a 1080p screen: twice the frame', window: 'maximised',
      css_width: 1280, device: 2 },
    { name: 'three device pixels on a 2:1 display', window: 'laptop', css_width: 960, device: 3 },
    { name: 'a 2:1 display that two whole pixels would leave small', window: 'retina' },
    { name: 'a tablet', window: 'tablet' },
    { name: 'smaller than the frame', window: 'small' },
    { name: 'a phone upright', window: 'portrait' },
    { name: 'a phone on its side', window: 'landscape' },
  ];
  for (const c of cases) {
    it(`${c.name}: nearest-neighbour, and a press on the forward box turns to page 2`, async () => {
      const options = windows[c.window];
      const page = await open_in(c.window);
      const box = await page.locator('#canvas').boundingBox();
      const { width: vw, height: vh } = options.viewport, dpr = options.deviceScaleFactor || 1;
      assert.ok(Math.abs(box.height - box.width * 3 / 4) < 0.05, `canvas ${box.width} x ${box.height}`);
      assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('canvas')).imageRendering),
        'pixelated');
      if (c.device) {
        assert.ok(Math.abs(box.width - c.css_width) < 0.05, `canvas ${box.width} CSS pixels wide`);
        // The axis's one column: exactly `device` screen columns brown, blue beside.
        const shot = await h.screenshot(page);
        const left = Math.round(box.x * dpr) + 319 * c.device;
        const y = Math.round(box.y * dpr) + 155 * c.device + 1;
        for (let k = 0; k < c.device; ++k) assert.equal(shot.at(left + k, y), colour.brown);
        assert.equal(shot.at(left - 1, y), colour.blue);
        assert.equal(shot.at(left + c.device, y), colour.blue);
      } else {
        // A touch screen keeps room for the keypad.
        const room = options.hasTouch ? 0.85 : 0.9;
        assert.ok(box.width >= room * vw || box.height >= room * vh,
          `canvas ${box.width} x ${box.height} in ${vw} x ${vh}`);
      }
      await press(page, 195, 95);
      assert.ok(await h.wait_pixel(page, 50, 14, colour.brown), 'page 2 never showed');
      assert.equal(await h.pixel(page, 69, 13), colour.green, "page 1's caption is still there");
      assert.equal(await h.pixel(page, 185, 50), colour.green);
      await page.context().close();
    });
  }

  // At any scale the frame pixel under the pointer is the one it gets: the
  // drawn cursor's tip lands on the pixel whose centre the pointer is on.
  const mapped = [
    { window: 'portrait', scale: 'about 0.6' },
    { window: 'landscape', scale: 'about 0.8' },
    { window: 'tablet', scale: 'about 1.6' },
  ];
  for (const c of mapped) {
    it(`maps the pointer to the very frame pixel: ${c.window}, ${c.scale} CSS pixels a frame pixel`, async () => {
      const page = await open_in(c.window);
      for (const [x, y] of [[400, 300], [401, 301], [402, 302], [403, 303], [333, 222], [517, 377]]) {
        await h.move(page, x, y);
        const tip = await h.until(async () => {
          const t = await cursor_tip(page, x, y);
          return t && t[0] === x && t[1] === y && t;
        }, 2000);
        assert.ok(tip, `pointer on (${x}, ${y}), cursor at ${await cursor_tip(page, x, y)}`);
      }
      await page.context().close();
    });
  }

  // Each item box of the menu's first page, tapped on a phone, opens its own
  // item: the parabola, drawn at once (its point x = 1, y = 1), or a prompt
  // under a caption told apart by its length in 8-pixel cells at (1, 1).
  const items = [
    { y: 15, curve: [329, 229, colour.red] },
    { y: 35, caption: 'y=k*x+b'.length },
    { y: 55, caption: 'y=a*sqrt(x)+b'.length },
    { y: 75, caption: 'sqr(r)=a*sqr(x)+b*sqr(y)'.length },
  ];
  for (const w of ['portrait', 'landscape']) {
    it(`a tap on each item box opens that item: a phone ${w === 'portrait' ? 'upright' : 'on its side'}`, async () => {
      const page = await open_in(w);
      for (const item of items) {
        await press(page, 300, 300);
        assert.ok(await h.wait_pixel(page, 10, item.y, colour.brown), 'the menu never showed');
        await press(page, 15, item.y);
        if (item.curve) {
          assert.ok(await h.wait_pixel(page, ...item.curve), `no parabola from the box at y=${item.y}`);
        } else {
          const last = 1 + 8 * (item.caption - 1);
          assert.ok(await h.until(async () => (await h.count(page, last, 1, last + 7, 8, colour.magenta)) > 0),
            `no caption of ${item.caption} characters for the box at y=${item.y}`);
          assert.equal(await h.count(page, last + 8, 1, last + 15, 8, colour.magenta), 0,
            `a longer caption for the box at y=${item.y}`);
          await type(page, '1 1 5');
          await page.keyboard.press('Enter');
        }
        assert.ok(await h.wait_pixel(page, 185, 50, colour.blue), 'the plot never ended');
      }
      await page.context().close();
    });
  }
});

describe('a plot with typed parameters', () => {
  const cases = [
    { name: 'mouse and keyboard', touch: false },
    { name: 'touch and the device keyboard', touch: true },
  ];
  for (const c of cases) {
    it(`${c.name}: y=k*x+b with "1 2" draws y = x + 2`, async () => {
      const page = await h.open(browser, server.url, { hasTouch: c.touch });
      assert.equal(await h.pixel(page, 369, 169), colour.blue);
      await click_item_row1(page, c.touch);
      if (c.touch) {
        // The text field shows; a tap on it brings up the device keyboard,
        // whose text it takes: text input, not keys.
        assert.ok((await page.locator('#keys').boundingBox()).width > 50, 'the field is hidden');
        await page.locator('#keys').tap();
        assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
        await page.keyboard.insertText('1 2');
      } else {
        // The canvas has the keys; no field shows up where nothing was touched.
        assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
        assert.ok((await page.locator('#keys').boundingBox()).width <= 1, 'the field shows');
        await page.keyboard.type('1 2');
      }
      // Shown while the program waits for the next key.
      assert.ok(await h.until(() => echoed(page)), 'the echo never showed');
      await page.keyboard.press('Enter');
      assert.ok(await h.wait_pixel(page, 369, 169, colour.green), 'no line at x = 5, y = 7');
      assert.equal(await h.pixel(page, 369, 189), colour.blue, 'y = x drawn instead');
      assert.equal(await h.pixel(page, 185, 50), colour.blue, 'the panel not masked');
      if (c.touch) {
        assert.ok(await h.until(() => page.evaluate(() => document.activeElement.id !== 'keys')),
          'the field kept the focus after the read');
      }
      await page.context().close();
    });
  }
});

describe('a keyboard that composes before it commits', () => {
  // As a phone's keyboard types "12 3": "1", then "12" composed, "12"
  // committed, then " " and "3" as they are.
  it('gives each character once: "12 3" draws y = 12*x + 3', async () => {
    const page = await open_in('portrait');
    await click_item_row1(page, true);
    await page.locator('#keys').tap();
    assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
    const cdp = await page.context().newCDPSession(page);
    for (const text of ['1', '12'])
      await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
    for (const text of ['12', ' ', '3']) await cdp.send('Input.insertText', { text });
    await cdp.detach();
    await page.keyboard.press('Enter');
    // x = 0.5, y = 9 on the line from (0, 3) to (1, 15).
    assert.ok(await h.wait_pixel(page, 324, 149, colour.green), 'no line y = 12*x + 3');
    assert.equal(await page.locator('#status').getAttribute('data-exit-code'), null, 'ended');
    await page.context().close();
  });
});

describe('the page\'s keypad', () => {
  // An iPhone's size, touch only: the read is finished by taps alone, the
  // field showing what is asked and what is typed, the keys big enough for a
  // thumb and off the picture.
  it('finishes "-0.5 2.5" and Enter by taps on a phone: y = -0.5*x + 2.5', async () => {
    const page = await open_in('portrait');
    await click_item_row1(page, true);
    const keypad = page.locator('#keypad');
    await keypad.waitFor({ state: 'visible' });
    const picture = await page.locator('#canvas').boundingBox();
    for (const b of await keypad.locator('button').all()) {
      const r = await b.boundingBox();
      assert.ok(r.width >= 44 && r.height >= 44, `key «${await b.textContent()}» ${r.width} x ${r.height}`);
      assert.ok(r.y >= picture.y + picture.height || r.x >= picture.x + picture.width,
        `key «${await b.textContent()}» over the picture`);
    }
    const tap = (text) => keypad.getByRole('button', { name: text, exact: true }).tap();
    for (const k of ['1', 'Сброс', 'минус', '0', 'точка', '5', 'Пробел', '2', 'точка', '9', 'Стереть', '5'])
      await tap(k);
    assert.ok(await h.until(async () => (await page.locator('#keys').inputValue()) === '-0.5 2.5'),
      `the field shows «${await page.locator('#keys').inputValue()}»`);
    assert.equal(await page.locator('#asked').textContent(), 'y=k*x+b — Введите:k,b');
    assert.equal(await page.getByLabel('y=k*x+b — Введите:k,b').getAttribute('id'), 'keys');
    await tap('Ввод');
    // x = -5, y = 5 on the line.
    assert.ok(await h.wait_pixel(page, 269, 189, colour.green), 'no line y = -0.5*x + 2.5');
    assert.ok(await keypad.isHidden() || !(await page.locator('#reader').evaluate(
      (r) => getComputedStyle(r).visibility === 'visible')), 'the keypad stays after the read');
    await page.context().close();
  });
});

describe('a small phone on its side', () => {
  // 568 x 320: the picture keeps its size and place while a number is read,
  // the keypad beside it.
  it('keeps the picture as it was while a number is read', async () => {
    const page = await h.open(browser, server.url,
      { viewport: { width: 568, height: 320 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    const before = await page.locator('#canvas').boundingBox();
    await click_item_row1(page, true);
    await page.locator('#keypad').waitFor({ state: 'visible' });
    assert.deepEqual(await page.locator('#canvas').boundingBox(), before);
    const enter = await page.locator('#keypad .enter').boundingBox();
    assert.ok(enter.y + enter.height <= 320 && enter.x >= before.x + before.width, `«Ввод» at ${JSON.stringify(enter)}`);
    await page.context().close();
  });
});

describe('a device keyboard over the panel', () => {
  // The visible part of the window (visualViewport, stood in for here, as a
  // headless browser has no device keyboard) ends above the field: the field
  // goes just above its end, the picture stays; and back when it goes down.
  it('has the field placed above it, the picture as it was', async () => {
    const context = await browser.newContext(windows.portrait);
    await context.addInitScript(() => {
      const view = new EventTarget();
      Object.assign(view, { offsetLeft: 0, offsetTop: 0, width: 390, height: 844, scale: 1 });
      Object.defineProperty(window, 'visualViewport', { value: view, configurable: true });
      window.keyboard_up = (height) => { view.height = height; view.dispatchEvent(new Event('resize')); };
    });
    const page = await context.newPage();
    tapped.add(page);
    await page.goto(server.url);
    await page.waitForFunction(() => window.Module && Module.plotterFirstFrameMs !== undefined);
    const picture = await page.locator('#canvas').boundingBox();
    await click_item_row1(page, true);
    await page.locator('#keys').tap();
    const down = await page.locator('#keys').boundingBox();
    assert.ok(down.y + down.height > 300, `the field at ${down.y} already above 300`);
    await page.evaluate(() => window.keyboard_up(300));
    await h.until(async () => (await page.locator('#keys').boundingBox()).y < 300);
    const up = await page.locator('#keys').boundingBox();
    assert.ok(up.y >= 0 && up.y + up.height <= 300, `the field at ${up.y}-${up.y + up.height}, the keyboard at 300`);
    assert.deepEqual(await page.locator('#canvas').boundingBox(), picture);
    await page.keyboard.insertText('1 2');
    assert.equal(await page.locator('#keys').inputValue(), '1 2');
    await page.evaluate(() => window.keyboard_up(844));
    assert.ok(await h.until(async () => (await page.locator('#keys').boundingBox()).y === down.y), 'the field stayed up');
    await page.keyboard.press('Enter');
    assert.ok(await h.wait_pixel(page, 369, 169, colour.green), 'no line y = x + 2');
    await context.close();
  });
});

describe('accessibility rules (axe-core)', () => {
  // No violation at the start, in a read and after an error's end.
  it('finds nothing at the start, in a read, after a run-time error', async () => {
    const page = await open_in('portrait');
    const check = async (when) => {
      if (!await page.evaluate(() => !!window.axe)) await page.addScriptTag({ path: require.resolve('axe-core') });
      const { violations } = await page.evaluate(() => axe.run(document));
      assert.deepEqual(violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`), [], when);
    };
    await check('at the start');
    await click_item_row1(page, true);
    await check('in a read');
    await type(page, '2,5');
    await page.keyboard.press('Enter');
    assert.equal((await h.exit_code(page)).code, 106);
    await check('after the error');
    await page.context().close();
  });
});

describe('exact pixels', () => {
  // Device pixels per frame pixel for a window and a display: whole where the
  // screen allows one, the picture's corner on a device pixel too.
  const cases = [
    { viewport: [320, 568], dpr: 2, device: 1 },
    { viewport: [2560, 1440], dpr: 1, device: 3 },
    { viewport: [1280, 720], dpr: 2, device: 3 },
    { viewport: [1400, 1100], dpr: 1, device: 2 },
    { viewport: [844, 390], dpr: 3, device: null },
  ];
  for (const c of cases) {
    const [width, height] = c.viewport;
    it(`${width} x ${height} at ${c.dpr}: ${c.device ?? 'filling the room,'} device pixels a frame pixel`, async () => {
      const page = await h.open(browser, server.url, { viewport: { width, height }, deviceScaleFactor: c.dpr });
      const box = await page.locator('#canvas').boundingBox();
      const device = box.width * c.dpr / 640;
      if (c.device) {
        assert.ok(Math.abs(device - c.device) < 1e-6, `${device} device pixels a frame pixel`);
        for (const v of [box.x, box.y]) assert.ok(Math.abs(v * c.dpr - Math.round(v * c.dpr)) < 1e-6, `corner ${v}`);
      } else {
        assert.ok(box.height >= height - 1e-6 || box.width >= width - 1e-6, `${box.width} x ${box.height}`);
      }
      await page.context().close();
    });
  }
});

describe('keys from composing keyboards and typographic signs', () => {
  // A key-down of a composing keyboard (229) that names its key, then the text
  // it inserts; and the signs autocorrecting keyboards type.
  const cases = [
    { name: 'a 229 key-down before its text gives the character once: "5 1" is 5*x + 1',
      steps: async (cdp) => {
        for (const c of ['5', ' ', '1']) {
          await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: c, windowsVirtualKeyCode: 229 });
          await cdp.send('Input.insertText', { text: c });
          await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: c, windowsVirtualKeyCode: 229 });
        }
      }, line: '5 1', at: [324, 204] },
    { name: 'a typographic minus U+2212 and an en dash are minus signs: "−1 –2" is -x - 2',
      steps: (cdp) => cdp.send('Input.insertText', { text: '\u22121 \u20132' }), line: '-1 -2', at: [329, 269] },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const page = await open_in('landscape');
      await click_item_row1(page, true);
      await page.locator('#keys').tap();
      const cdp = await page.context().newCDPSession(page);
      await c.steps(cdp);
      await cdp.detach();
      assert.ok(await h.until(async () => (await page.locator('#keys').inputValue()) === c.line),
        `the field shows «${await page.locator('#keys').inputValue()}»`);
      await page.keyboard.press('Enter');
      assert.ok(await h.wait_pixel(page, ...c.at, colour.green), 'no line');
      await page.context().close();
    });
  }
});

describe('the page fits the window', () => {
  // A run-time error's end puts the most on the page: the console's message,
  // the status line and the restart button. Nothing reaches past the window.
  for (const w of ['desktop', 'maximised', 'laptop', 'tablet', 'small', 'portrait', 'landscape']) {
    it(`${w}: no scrolling, everything inside the window`, async () => {
      const page = await open_in(w);
      await press(page, 15, 35);
      assert.ok(await h.wait_pixel(page, 1, 10, colour.magenta), 'the prompt never showed');
      await type(page, '2,5');
      await page.keyboard.press('Enter');
      assert.equal((await h.exit_code(page)).code, 106);
      await page.waitForTimeout(100);
      const out = await page.evaluate(() => {
        const vw = document.documentElement.clientWidth, vh = document.documentElement.clientHeight;
        const bad = [];
        const root = document.scrollingElement;
        if (root.scrollHeight > vh || root.scrollWidth > vw) bad.push(`page ${root.scrollWidth} x ${root.scrollHeight}`);
        for (const id of ['canvas', 'status', 'restart', 'console']) {
          const el = document.getElementById(id), r = el.getBoundingClientRect();
          if (r.width === 0) bad.push(`${id} not shown`);
          else if (r.left < 0 || r.top < 0 || r.right > vw + 0.5 || r.bottom > vh + 0.5)
            bad.push(`${id} at ${r.left},${r.top}-${r.right},${r.bottom} in ${vw} x ${vh}`);
        }
        return bad;
      });
      assert.deepEqual(out, []);
      await page.context().close();
    });
  }
});

describe('keys pressed while no number is read', () => {
  it('answer no later prompt: six Enters, a Space and a slash at the menu', async () => {
    const page = await h.open(browser, server.url);
    await h.click(page, 300, 300);
    assert.ok(await h.wait_pixel(page, 10, 35, colour.brown), 'the menu never showed');
    for (let i = 0; i < 6; ++i) await page.keyboard.press('Enter');
    await page.keyboard.type(' /');
    await page.waitForTimeout(200);
    await click_item_row1(page, false);
    await page.keyboard.type('1 2');
    // The echo on text row 3, where the prompt's first line goes.
    assert.ok(await h.until(() => echoed(page)), 'the echo is not on row 3');
    await page.keyboard.press('Enter');
    assert.ok(await h.wait_pixel(page, 369, 169, colour.green), 'no line y = x + 2');
    assert.equal(await page.locator('#status').getAttribute('data-exit-code'), null, 'ended');
    await page.context().close();
  });
});

describe('ways out', () => {
  // Each case ends the program; then the last picture stays and nothing reacts.
  const cases = [
    { name: 'a comma in a number: run-time error 106', code: 106, message: true, meaning: 'неверный формат числа',
      console: /^Runtime error 106 at (?!0000:0000)[0-9A-F]{4}:[0-9A-F]{4}\.\n$/,
      steps: async (page) => {
        await click_item_row1(page, false);
        await page.keyboard.type('2,5');
        await page.keyboard.press('Enter');
      } },
    // Dropped instead of kept as its code page 866 byte, the letter would leave
    // one number on the line, and the read would wait for the next.
    { name: 'a Cyrillic letter for a number: run-time error 106', code: 106, message: true,
      meaning: 'неверный формат числа',
      console: /^Runtime error 106 at (?!0000:0000)[0-9A-F]{4}:[0-9A-F]{4}\.\n$/,
      steps: async (page) => {
        await click_item_row1(page, false);
        await page.keyboard.type('1 ');
        await russian_key(page, 'ж', 'Semicolon');
        await page.keyboard.press('Enter');
      } },
    { name: 'Ctrl+C while a number is read: 255, no message, "^C" after the echo', code: 255,
      console: /^$/, break_echo: true, meaning: 'прервана клавишами Ctrl\\+Break',
      steps: async (page) => {
        await click_item_row1(page, false);
        await page.keyboard.type('12');
        await page.keyboard.press('Control+C');
      } },
    { name: 'the close box: 0', code: 0, console: /^$/,
      steps: (page) => h.click(page, 195, 5) },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const page = await h.open(browser, server.url);
      await c.steps(page);
      const end = await h.exit_code(page);
      assert.equal(end.code, c.code);
      assert.match(end.text, new RegExp(`завершилась с кодом ${c.code}${c.meaning ? ': ' + c.meaning : ''}\\.`));
      assert.match(await page.locator('#console').inputValue(), c.console);
      if (c.code !== 0) assert.ok(await echoed(page), 'the typed line is gone from the screen');
      // The message's "R" on the line after the echo, where the panel was green.
      if (c.message) assert.equal(await h.pixel(page, 1, 50), colour.white, 'no message on the canvas');
      // "^C" in the cells after the "12".
      if (c.break_echo) assert.ok(await h.count(page, 16, 32, 31, 47, colour.white) > 0, 'no ^C on the canvas');
      assert.equal(await h.pixel(page, 319, 155), colour.brown, 'the axes are gone');
      // The system's pointer again, the drawn one gone from the picture, and a way to start again.
      assert.equal(await page.locator('#canvas').evaluate((c) => getComputedStyle(c).cursor), 'default');
      // (Black is the drawn cursor's outline alone: colour 0 shows the background's blue.)
      assert.equal(await h.count(page, 0, 0, 639, 479, 0x000000), 0, 'the drawn cursor stayed');
      assert.ok(await page.locator('#restart').isVisible(), 'no restart button');
      const last = await h.frame(page);
      await h.click(page, 30, 50);
      await page.keyboard.type('3');
      await page.waitForTimeout(300);
      assert.deepEqual(await h.frame(page), last, 'the picture changed after the end');
      await page.context().close();
    });
  }
});

describe('paste', () => {
  // The browser's paste of a note's lines: the first line only, as if typed.
  const paste = (page, text) => page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  }, text);
  it('at a prompt types the first line of the text; at the menu nothing', async () => {
    const page = await h.open(browser, server.url);
    await h.click(page, 300, 300);
    assert.ok(await h.wait_pixel(page, 10, 35, colour.brown), 'the menu never showed');
    await paste(page, '5 5');
    await click_item_row1(page, false);
    await paste(page, '1 2\n3 3');
    await page.keyboard.press('Enter');
    assert.ok(await h.wait_pixel(page, 369, 169, colour.green), 'no line y = x + 2');
    assert.notEqual(await h.pixel(page, 369, 189), colour.green, 'y = x drawn as well');
    await page.context().close();
  });
});

describe('starting again', () => {
  it('«Запустить снова» starts the program afresh, not asking about the curves it drops', async () => {
    const page = await h.open(browser, server.url);
    await click_item_row1(page, false);
    await page.keyboard.type('1 2');
    await page.keyboard.press('Enter');
    assert.ok(await h.wait_pixel(page, 369, 169, colour.green), 'no line y = x + 2');
    await h.click(page, 300, 300);
    assert.ok(await h.wait_pixel(page, 10, 35, colour.brown), 'the menu never showed');
    await h.click(page, 195, 5);
    assert.equal((await h.exit_code(page)).code, 0);
    let asked = false;
    page.on('dialog', (d) => { asked = true; d.dismiss(); });
    await page.locator('#restart').click();
    await page.waitForFunction(() => window.Module && Module.plotterFirstFrameMs !== undefined);
    assert.equal(asked, false, 'asked before starting again');
    assert.equal(await page.locator('#status').getAttribute('data-exit-code'), null);
    assert.ok(await page.locator('#restart').isHidden());
    assert.equal(await h.pixel(page, 369, 169), colour.blue, 'the old line is back');
    await page.context().close();
  });
});

describe('the picture kept', () => {
  it('Ctrl+F5 downloads the picture as the program drew it, named as the window names it', async () => {
    const page = await h.open(browser, server.url, { acceptDownloads: true });
    await click_item_row1(page, false);
    await page.keyboard.type('1 2');
    await page.keyboard.press('Enter');
    assert.ok(await h.wait_pixel(page, 369, 169, colour.green), 'no line y = x + 2');
    const shown = await h.frame(page);
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 5000 }),
      page.keyboard.press('Control+F5')]);
    assert.match(download.suggestedFilename(), /^plotter-\d{8}-\d{6}\.png$/);
    // The status line says where it went, in the browser's language.
    const russian = await page.evaluate(() => navigator.language.toLowerCase().startsWith('ru'));
    const said = `${russian ? 'Рисунок сохранён' : 'Picture saved'}: ${download.suggestedFilename()}`;
    assert.ok(await h.until(async () => (await page.locator('#status').textContent()).startsWith(said)),
      `the status line says ${await page.locator('#status').textContent()}`);
    const png = h.decode_png(require('node:fs').readFileSync(await download.path()));
    assert.equal(png.width, 640);
    assert.equal(png.height, 480);
    // A palette PNG of the program's 16 colours as the windows write it: colour 0 shows the
    // background, blue here.
    assert.equal(png.colour_type, 3);
    assert.deepEqual(png.palette, [colour.blue, ...h.palette.slice(1)]);
    // The same picture by colour number (blue is 0 or 1), but where the drawn cursor is (its tip
    // where the pointer was, on the item box).
    const differ = [], numbers = new Set();
    for (let y = 0; y < 480; ++y)
      for (let x = 0; x < 640; ++x) {
        const n = png.index(x, y), shows = shown[y * 640 + x];
        numbers.add(n);
        if ((shows === colour.blue ? n > 1 : n !== h.palette.indexOf(shows)) &&
            !(x >= 15 && x < 26 && y >= 35 && y < 54)) differ.push([x, y]);
      }
    assert.deepEqual(differ.slice(0, 5), [], `${differ.length} pixels differ`);
    // Blue from colour 0 and from colour 1 kept apart, as the frame has them.
    assert.ok(numbers.has(0) && numbers.has(1), `colour numbers ${[...numbers]}`);
    assert.equal(png.at(15, 36), colour.blue, 'the cursor is in the picture');
    // Still running: the page was not reloaded.
    assert.equal(await h.pixel(page, 369, 169), colour.green);
    assert.equal(await page.evaluate(() => performance.getEntriesByType('navigation')[0].type), 'navigate');
    await page.context().close();
  });

  // Closing the tab (as a reload would) asks first only with curves on the
  // field (a key pressed first, so that the browser would let the page ask).
  const plot = async (page) => {
    await click_item_row1(page, false);
    await page.keyboard.type('1 2');
    await page.keyboard.press('Enter');
    assert.ok(await h.wait_pixel(page, 369, 169, colour.green), 'no line y = x + 2');
  };
  const cases = [
    { name: 'with a curve on the field, asks', asks: true, steps: plot },
    { name: 'with the picture as it started, does not ask', asks: false,
      steps: async (page) => { await page.keyboard.press('5'); } },
    { name: 'after one press on the field (the menu), does not ask', asks: false,
      steps: async (page) => {
        await page.keyboard.press('5');
        await h.click(page, 300, 300);
        assert.ok(await h.wait_pixel(page, 10, 35, colour.brown), 'the menu never showed');
      } },
    { name: 'after a drag that shows the readout, does not ask', asks: false,
      steps: async (page) => {
        await page.keyboard.press('5');
        await h.move(page, 400, 300);
        await page.mouse.down();
        await h.move(page, 430, 330);
        assert.ok(await h.until(async () => (await h.count(page, 0, 110, 90, 120, colour.blue)) < 900),
          'no readout');
        await page.mouse.up();
      } },
    { name: 'after «очистка экрана» took the curve away, does not ask', asks: false,
      steps: async (page) => {
        await plot(page);
        await h.click(page, 300, 300);
        assert.ok(await h.wait_pixel(page, 10, 35, colour.brown), 'the menu never showed');
        await h.click(page, 195, 95);
        assert.ok(await h.wait_pixel(page, 50, 14, colour.brown), 'page 2 never showed');
        await h.click(page, 15, 75);
        assert.ok(await h.wait_pixel(page, 369, 169, colour.blue), 'the curve stayed');
      } },
  ];
  for (const c of cases) {
    it(`leaving the page ${c.name}`, async () => {
      const page = await h.open(browser, server.url);
      await c.steps(page);
      await page.waitForTimeout(100);
      let asked = null;
      page.on('dialog', (d) => { asked = d.type(); d.accept(); });
      const closed = new Promise((r) => page.once('close', r));
      await page.close({ runBeforeUnload: true });
      await closed;
      assert.equal(asked, c.asks ? 'beforeunload' : null);
      await page.context().close();
    });
  }
});

describe('a program that cannot start', () => {
  // Each says so in Russian in one sentence, and why; no developer's text.
  const cases = [
    { name: 'plotter.wasm missing', edit: (n, b) => n.endsWith('.wasm') ? null : b,
      says: /^Программа не запустилась: на сервере нет файла plotter\.[0-9a-f]{12}\.wasm \(ответ 404\)\.$/ },
    { name: 'plotter.wasm cut short', edit: (n, b) => n.endsWith('.wasm') ? b.subarray(0, b.length >> 1) : b,
      says: /^Программа не запустилась: файл plotter\.[0-9a-f]{12}\.wasm повреждён\.$/ },
    { name: 'plotter.wasm blocked', block: '**/*.wasm',
      says: /^Программа не запустилась: файл plotter\.[0-9a-f]{12}\.wasm не загрузился: нет связи с сервером или браузер его не пропустил\.$/ },
    { name: 'plotter.js missing', edit: (n, b) => /^plotter\..*\.js$/.test(n) ? null : b,
      says: /^Программа не запустилась: на сервере нет файла plotter\.[0-9a-f]{12}\.js \(ответ 404\)\.$/ },
    { name: 'page.js missing', edit: (n, b) => /^page\..*\.js$/.test(n) ? null : b,
      says: /^Программа не запустилась: файл page\.[0-9a-f]{12}\.js не загрузился\.$/ },
    { name: 'no WebAssembly in the browser', script: () => { delete window.WebAssembly; },
      says: /^Программа не запустилась: этот браузер не выполняет WebAssembly\.$/ },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const site = c.edit ? await h.serve(h.page_dir, c.edit) : server;
      try {
        const context = await browser.newContext({ serviceWorkers: 'block' });
        if (c.block) await context.route(c.block, (route) => route.abort('blockedbyclient'));
        if (c.script) await context.addInitScript(c.script);
        const page = await context.newPage();
        await page.goto(site.url);
        const status = page.locator('#status[data-failed]');
        await status.waitFor({ timeout: 5000 });
        assert.match(await status.textContent(), c.says);
        assert.ok(await status.isVisible());
        await context.close();
      } finally {
        if (c.edit) await site.close();
      }
    });
  }
  it('without JavaScript, a line says it is needed, in sight on a phone on its side', async () => {
    const context = await browser.newContext({ javaScriptEnabled: false, ...windows.landscape });
    const page = await context.newPage();
    await page.goto(server.url);
    assert.equal(await page.locator('.noscript').textContent(),
      'Программа не запустилась: в браузере выключен JavaScript.');
    assert.ok(await page.locator('.noscript').isVisible());
    const line = await page.locator('.noscript').boundingBox();
    assert.ok(line.y >= 0 && line.y + line.height <= 390, `the line at ${line.y} in a window 390 high`);
    assert.ok(await page.locator('#status').isHidden(), '«Загрузка…» shows');
    await context.close();
  });
});

describe('layout shift', () => {
  // Measured by the browser's own layout-shift entries (Lighthouse is not
  // run here): from navigation to a read, the page's script coming late as on
  // a slow network, so that the first paint is the style sheet's alone.
  for (const w of ['landscape', 'portrait', 'desktop', 'maximised'])
  it(`stays under 0.05 from loading to a read, page.js late: ${w}`, async () => {
    const context = await browser.newContext(windows[w]);
    await context.route(/\/page(\.[0-9a-f]+)?\.js$/, async (route) => {
      await new Promise((r) => setTimeout(r, 600));
      await route.continue();
    });
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.Module && Module.plotterFirstFrameMs !== undefined);
    if (windows[w].isMobile) tapped.add(page);
    await click_item_row1(page, !!windows[w].isMobile);
    await page.waitForTimeout(300);
    const shift = await page.evaluate(() => new Promise((resolve) => {
      new PerformanceObserver((list) => resolve(list.getEntries().reduce((a, e) => a + e.value, 0)))
        .observe({ type: 'layout-shift', buffered: true });
      setTimeout(resolve, 500, 0);
    }));
    assert.ok(shift < 0.05, `layout shift ${shift}`);
    await page.context().close();
  });
});

describe('focus and screen readers', () => {
  it('Tab reaches no hidden field; keys go to the program wherever the focus is', async () => {
    const page = await h.open(browser, server.url);
    // Tab goes round the page: the canvas, outlined then, is all it stops at.
    await page.evaluate(() => document.activeElement.blur());
    const stops = new Set();
    for (let i = 0; i < 4; ++i) {
      await page.keyboard.press('Tab');
      const [id, outline] = await page.evaluate(() =>
        [document.activeElement.id, getComputedStyle(document.activeElement).outlineStyle]);
      if (id) stops.add(id);
      if (id === 'canvas') assert.equal(outline, 'solid', 'no focus outline');
    }
    assert.deepEqual([...stops], ['canvas']);
    await click_item_row1(page, false);
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.type('1 2');
    await page.keyboard.press('Enter');
    assert.ok(await h.wait_pixel(page, 369, 169, colour.green), 'the keys typed off the canvas were lost');
    await page.context().close();
  });
});

describe('the live region', () => {
  // What a screen reader is told, politely: the caption and the prompt a read
  // begins under, what is typed as it is typed, and the message at the end.
  it('mirrors the prompt, the typed line and the run-time error', async () => {
    const page = await h.open(browser, server.url);
    const spoken = page.locator('#spoken');
    assert.equal(await spoken.getAttribute('aria-live'), 'polite');
    const lines = () => spoken.locator('p').allTextContents();
    await click_item_row1(page, false);
    assert.ok(await h.until(async () => (await lines()).join('|') === 'y=k*x+b|Введите:k,b|'),
      `told ${JSON.stringify(await lines())}`);
    await page.keyboard.type('1 23');
    await page.keyboard.press('Backspace');
    assert.ok(await h.until(async () => (await lines()).join('|') === 'y=k*x+b|Введите:k,b|1 2'),
      `told ${JSON.stringify(await lines())}`);
    await page.keyboard.press('Enter');
    assert.ok(await h.wait_pixel(page, 369, 169, colour.green), 'no line y = x + 2');
    // The curve drawn, its family and parameters; the menu's items as it shows;
    // the readout's numbers while the button is held.
    const told_line = async (re) => h.until(async () => (await lines()).some((l) => re.test(l)), 3000);
    assert.ok(await told_line(/^График y=k\*x\+b: k = 1, b = 2$/), `told ${JSON.stringify(await lines())}`);
    await h.move(page, 300, 300);
    await page.mouse.down();
    assert.ok(await told_line(/^y=sqr\(x\), y=k\*x\+b, a\*sqrt\(x\)\+b, r\*r=a\*x\*x\+b\*y\*y, /),
      `told ${JSON.stringify(await lines())}`);
    assert.ok(await told_line(/^x= -?[0-9.]+ y= -?[0-9.]+$/), `told ${JSON.stringify(await lines())}`);
    await page.mouse.up();
    // A second read: the first one's lines give way to its own.
    assert.ok(await h.wait_pixel(page, 10, 35, colour.brown), 'the menu never showed');
    await click_item_row1(page, false);
    await page.keyboard.type('2,5');
    await page.keyboard.press('Enter');
    assert.equal((await h.exit_code(page)).code, 106);
    const told = await lines();
    assert.deepEqual(told.slice(0, 3), ['y=k*x+b', 'Введите:k,b', '2,5']);
    assert.match(told[3], /^Runtime error 106 at (?!0000:0000)[0-9A-F]{4}:[0-9A-F]{4}\.$/);
    assert.equal(told[4], 'Ошибка 106: неверный формат числа.');
    await page.context().close();
  });
});

describe('the site', () => {
  it('is the page\'s files alone: titled «Графопостроитель», its icons drawn by the icon tool', async () => {
    const fs = require('node:fs'), path = require('node:path');
    const files = fs.readdirSync(h.page_dir, { recursive: true }).sort();
    assert.deepEqual(files.map((f) => f.replace(/\.[0-9a-f]{12}\./, '.#.')).sort(), ['icons', 'icons/192.png',
      'icons/32.png', 'icons/512.png', 'icons/64.png', 'icons/maskable-512.png', 'index.html', 'manifest.webmanifest', 'page.#.css',
      'page.#.js', 'plotter.#.js', 'plotter.#.wasm', 'sw.js']);
    const page = await h.open(browser, server.url);
    assert.equal(await page.title(), 'Графопостроитель');
    const manifest = await (await page.request.get(server.url + 'manifest.webmanifest')).json();
    assert.equal(manifest.name, 'Графопостроитель');
    assert.ok(['fullscreen', 'standalone'].includes(manifest.display));
    assert.equal(manifest.orientation, 'landscape');
    const icons = [...await page.locator('link[rel=icon]').evaluateAll((ls) => ls.map((l) => l.getAttribute('href'))),
      ...manifest.icons.map((i) => i.src)];
    assert.ok(icons.includes('icons/32.png') && manifest.icons.some((i) => i.sizes === '512x512'));
    for (const src of new Set(icons)) {
      const png = h.decode_png(await (await page.request.get(server.url + src)).body());
      const n = Number(/(\d+)\.png$/.exec(src)[1]);
      assert.equal(png.width, n, src);
      // The field's blue in the corner, the brown axis through the middle.
      assert.equal(png.at(0, 0), colour.blue, src);
      assert.equal(png.at((n - 1) >> 1, n >> 3), src.includes('maskable') ? colour.blue : colour.brown, src);
    }
    // A maskable icon: nothing but the field's blue outside the middle circle
    // of four fifths of its width, the axes inside it.
    const maskable = manifest.icons.find((i) => i.purpose === 'maskable');
    const png = h.decode_png(await (await page.request.get(server.url + maskable.src)).body());
    const outside = [];
    for (let y = 0; y < 512; y += 2)
      for (let x = 0; x < 512; x += 2)
        if (Math.hypot(x - 255.5, y - 255.5) > 0.4 * 512 && png.at(x, y) !== colour.blue) outside.push([x, y]);
    assert.deepEqual(outside.slice(0, 3), [], 'drawn outside the safe circle');
    assert.equal(png.at(255, 255 - 100), colour.brown, 'no axis inside');
    await page.context().close();
  });
});

describe('offline', () => {
  it('loads again without a network once it has been opened, and plots', async () => {
    const page = await h.open(browser, server.url);
    assert.ok(await page.evaluate(() => Promise.race([navigator.serviceWorker.ready.then(() => true),
      new Promise((r) => setTimeout(r, 10000, false))])), 'no service worker');
    await page.context().setOffline(true);
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.plotterFirstFrameMs !== undefined);
    assert.equal(await page.evaluate(() => navigator.onLine), false);
    await click_item_row1(page, false);
    await page.keyboard.type('1 2');
    await page.keyboard.press('Enter');
    assert.ok(await h.wait_pixel(page, 369, 169, colour.green), 'no line y = x + 2');
    await page.context().close();
  });
});

describe('one build at a time', () => {
  // Build B is this one's program, marked in its script and in a custom
  // section of its WebAssembly, put into a site by the build's own step. A
  // page that had A, loading B with a slow WebAssembly, runs one build whole;
  // a page of B learns that a new version (A again) is ready.
  it('a new build with a slow WebAssembly runs whole, never with the old one; a new version is said', async () => {
    const fs = require('node:fs'), os = require('node:os'), path = require('node:path');
    const http = require('node:http');
    const { execFileSync } = require('node:child_process');
    const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'plotter-build-b-'));
    const program = path.join(tmp, 'program'), site_b = path.join(tmp, 'site');
    const built = path.join(h.page_dir, '..', 'program');
    fs.mkdirSync(program);
    fs.cpSync(h.page_dir, site_b, { recursive: true });
    fs.writeFileSync(path.join(program, 'plotter.js'),
      fs.readFileSync(path.join(built, 'plotter.js'), 'utf8') + '\nModule.plotterBuild = "B";\n');
    fs.writeFileSync(path.join(program, 'plotter.wasm'), Buffer.concat([fs.readFileSync(path.join(built, 'plotter.wasm')),
      Buffer.from([0, 7, 5, ...Buffer.from('buildB')])]));
    execFileSync('cmake', [`-DPROGRAM_DIR=${program}`, `-DWEB_DIR=${path.join(h.root, 'web')}`, `-DSITE=${site_b}`,
      '-P', path.join(h.root, 'cmake', 'web_site.cmake')]);
    const store_b = /const store = '([^']+)'/.exec(fs.readFileSync(path.join(site_b, 'sw.js'), 'utf8'))[1];
    let dir = h.page_dir;
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
      '.png': 'image/png', '.webmanifest': 'application/manifest+json' };
    const server = http.createServer((req, res) => {
      const name = new URL(req.url, 'http://x').pathname.slice(1) || 'index.html';
      const from = dir;
      fs.readFile(path.join(from, name), (err, bytes) => {
        if (err) { res.writeHead(404).end(); return; }
        const send = () => res.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' })
          .end(bytes);
        if (from === site_b && name.endsWith('.wasm')) setTimeout(send, 6000); else send();
      });
    });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    const url = `http://127.0.0.1:${server.address().port}/`;
    const context = await browser.newContext();
    try {
      await context.addInitScript(() => {
        const compile = WebAssembly.compile;
        const mark = (bytes) => compile.call(WebAssembly, bytes).then((m) => {
          const s = WebAssembly.Module.customSections(m, 'build');
          window.wasm_build = s.length ? new TextDecoder().decode(s[0]) : 'A';
        }, () => {});
        const streaming = WebAssembly.instantiateStreaming, plain = WebAssembly.instantiate;
        WebAssembly.instantiateStreaming = async (source, imports) => {
          const r = await source;
          await mark(await r.clone().arrayBuffer());
          return streaming.call(WebAssembly, r, imports);
        };
        // The page compiles first and instantiates the module it compiled.
        const compile_streaming = WebAssembly.compileStreaming;
        WebAssembly.compileStreaming = async (source) => {
          const r = await source;
          await mark(await r.clone().arrayBuffer());
          return compile_streaming.call(WebAssembly, r);
        };
        WebAssembly.compile = async (b) => {
          await mark(b);
          return compile.call(WebAssembly, b);
        };
        WebAssembly.instantiate = async (b, imports) => {
          if (!(b instanceof WebAssembly.Module)) await mark(b);
          return plain.call(WebAssembly, b, imports);
        };
      });
      const page = await context.newPage();
      const started = () => page.waitForFunction(() => window.Module && Module.plotterFirstFrameMs !== undefined,
        null, { timeout: 20000 });
      const builds = () => page.evaluate(() => [Module.plotterBuild || 'A', window.wasm_build]);
      await page.goto(url);
      await started();
      assert.ok(await h.until(() => page.evaluate(() => !!navigator.serviceWorker.controller), 10000), 'no worker');
      assert.deepEqual(await builds(), ['A', 'A']);
      dir = site_b;
      await page.reload();
      await started();
      const [js, wasm] = await builds();
      assert.equal(js, wasm, `script of build ${js} with the WebAssembly of build ${wasm}`);
      assert.equal(await page.locator('#status').getAttribute('data-failed'), null);
      // Once B's worker keeps B alone, A is served again: a new version for this page.
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
      assert.ok(await h.until(() => page.evaluate(async (b) => (await caches.keys()).join() === b, store_b), 20000),
        'build B never kept');
      dir = h.page_dir;
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
      await page.locator('#update').waitFor({ state: 'visible', timeout: 10000 });
      assert.match(await page.locator('#update').textContent(), /^Готова новая версия программы/);
    } finally {
      await context.close();
      await new Promise((r) => server.close(r));
      fs.rmSync(tmp, { recursive: true, force: true });
    }
  });
});

describe('no canvas', () => {
  it('writes «ошибка инициализации» to the console and ends with 1 at Enter', async () => {
    const bare = await h.serve(h.page_dir, (name, bytes) => name !== 'index.html' ? bytes
      : Buffer.from(String(bytes).replace(/<canvas[\s\S]*?<\/canvas>/, '')));
    try {
      const page = await h.open(browser, bare.url, {}, { first_frame: false });
      const area = page.locator('#console');
      assert.ok(await h.until(async () => (await area.inputValue()) === 'ошибка инициализации\n'));
      // The line is typed into the text field, which has the focus.
      assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
      await page.keyboard.type('до Enter');
      assert.equal((await h.exit_code(page, 300).catch(() => null)), null, 'ended before Enter');
      await page.keyboard.press('Enter');
      assert.equal((await h.exit_code(page)).code, 1);
      assert.equal(await area.inputValue(), 'ошибка инициализации\nдо Enter\n');
      await page.context().close();
    } finally {
      await bare.close();
    }
  });
});
