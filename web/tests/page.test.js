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
// Text from a phone's keyboard into the field it types in, else keys.
async function type(page, text) {
  if (tapped.has(page)) await page.keyboard.insertText(text);
  else await page.keyboard.type(text);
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
        assert.ok(box.width >= 0.9 * vw || box.height >= 0.9 * vh,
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
        // The text field is focused, so that a device keyboard comes up, and
        // takes what that keyboard types: text input, not keys.
        assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
        assert.ok((await page.locator('#keys').boundingBox()).width > 50, 'the field is hidden');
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
    assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
    assert.equal(await page.locator('#keys').getAttribute('inputmode'), 'decimal');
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
    { name: 'a comma in a number: run-time error 106', code: 106, message: true,
      console: /^Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.\n$/,
      steps: async (page) => {
        await click_item_row1(page, false);
        await page.keyboard.type('2,5');
        await page.keyboard.press('Enter');
      } },
    // Dropped instead of kept as its code page 866 byte, the letter would leave
    // one number on the line, and the read would wait for the next.
    { name: 'a Cyrillic letter for a number: run-time error 106', code: 106, message: true,
      console: /^Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.\n$/,
      steps: async (page) => {
        await click_item_row1(page, false);
        await page.keyboard.type('1 ');
        await russian_key(page, 'ж', 'Semicolon');
        await page.keyboard.press('Enter');
      } },
    { name: 'Ctrl+C while a number is read: 255, no message, "^C" after the echo', code: 255,
      console: /^$/, break_echo: true,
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
      assert.match(end.text, new RegExp(`завершилась с кодом ${c.code}\\.`));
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
    // The same picture, but where the drawn cursor is (its tip where the pointer was, on the item box).
    const differ = [];
    for (let y = 0; y < 480; ++y)
      for (let x = 0; x < 640; ++x)
        if (png.at(x, y) !== shown[y * 640 + x] && !(x >= 15 && x < 26 && y >= 35 && y < 54)) differ.push([x, y]);
    assert.deepEqual(differ.slice(0, 5), [], `${differ.length} pixels differ`);
    assert.equal(png.at(15, 36), colour.blue, 'the cursor is in the picture');
    // Still running: the page was not reloaded.
    assert.equal(await h.pixel(page, 369, 169), colour.green);
    assert.equal(await page.evaluate(() => performance.getEntriesByType('navigation')[0].type), 'navigate');
    await page.context().close();
  });

  // Closing the tab (as a reload would) with curves on the field asks first;
  // with the picture as it started, it does not (a key pressed, so that the
  // browser would let the page ask).
  const cases = [
    { name: 'with a curve on the field, asks', curve: true },
    { name: 'with the picture as it started, does not ask', curve: false },
  ];
  for (const c of cases) {
    it(`leaving the page ${c.name}`, async () => {
      const page = await h.open(browser, server.url);
      if (c.curve) {
        await click_item_row1(page, false);
        await page.keyboard.type('1 2');
        await page.keyboard.press('Enter');
        assert.ok(await h.wait_pixel(page, 369, 169, colour.green), 'no line y = x + 2');
      } else {
        await page.keyboard.press('5');
        await page.waitForTimeout(200);
      }
      let asked = null;
      page.on('dialog', (d) => { asked = d.type(); d.accept(); });
      const closed = new Promise((r) => page.once('close', r));
      await page.close({ runBeforeUnload: true });
      await closed;
      assert.equal(asked, c.curve ? 'beforeunload' : null);
      await page.context().close();
    });
  }
});

describe('a program that cannot start', () => {
  // Each says so in Russian in one sentence, and why; no developer's text.
  const cases = [
    { name: 'plotter.wasm missing', edit: (n, b) => n === 'plotter.wasm' ? null : b,
      says: /^Программа не запустилась: на сервере нет файла plotter\.wasm \(ответ 404\)\.$/ },
    { name: 'plotter.wasm cut short', edit: (n, b) => n === 'plotter.wasm' ? b.subarray(0, b.length >> 1) : b,
      says: /^Программа не запустилась: файл plotter\.wasm повреждён\.$/ },
    { name: 'plotter.wasm blocked', block: '**/plotter.wasm',
      says: /^Программа не запустилась: файл plotter\.wasm не загрузился: нет связи с сервером или браузер его не пропустил\.$/ },
    { name: 'plotter.js missing', edit: (n, b) => n === 'plotter.js' ? null : b,
      says: /^Программа не запустилась: на сервере нет файла plotter\.js \(ответ 404\)\.$/ },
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
  it('without JavaScript, a line says it is needed', async () => {
    const context = await browser.newContext({ javaScriptEnabled: false });
    const page = await context.newPage();
    await page.goto(server.url);
    assert.equal(await page.locator('.noscript').textContent(),
      'Программа не запустилась: в браузере выключен JavaScript.');
    assert.ok(await page.locator('.noscript').isVisible());
    assert.ok(await page.locator('#status').isHidden(), '«Загрузка…» shows');
    await context.close();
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
    // A second read: the first one's lines give way to its own.
    await h.click(page, 300, 300);
    assert.ok(await h.wait_pixel(page, 10, 35, colour.brown), 'the menu never showed');
    await click_item_row1(page, false);
    await page.keyboard.type('2,5');
    await page.keyboard.press('Enter');
    assert.equal((await h.exit_code(page)).code, 106);
    const told = await lines();
    assert.deepEqual(told.slice(0, 3), ['y=k*x+b', 'Введите:k,b', '2,5']);
    assert.match(told[3], /^Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.$/);
    await page.context().close();
  });
});

describe('the site', () => {
  it('is the page\'s files alone: titled «Графопостроитель», its icons drawn by the icon tool', async () => {
    const fs = require('node:fs'), path = require('node:path');
    const files = fs.readdirSync(h.page_dir, { recursive: true }).sort();
    assert.deepEqual(files, ['icons', 'icons/192.png', 'icons/32.png', 'icons/512.png', 'icons/64.png',
      'index.html', 'manifest.webmanifest', 'page.css', 'page.js', 'plotter.js', 'plotter.wasm', 'sw.js']);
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
      const n = Number(path.basename(src, '.png'));
      assert.equal(png.width, n, src);
      // The field's blue in the corner, the brown axis through the middle.
      assert.equal(png.at(0, 0), colour.blue, src);
      assert.equal(png.at((n - 1) >> 1, n >> 3), colour.brown, src);
    }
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
