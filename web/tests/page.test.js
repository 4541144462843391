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

describe('scale and pointer', () => {
  // The canvas takes the largest whole number of device pixels per frame pixel
  // that fits; a screen smaller than the frame gets the largest size that fits.
  const cases = [
    { name: 'two device pixels a frame pixel', viewport: { width: 1400, height: 1100 }, dpr: 1,
      css_width: 1280, device: 2 },
    { name: 'two device pixels on a 2:1 display', viewport: { width: 800, height: 600 }, dpr: 2,
      css_width: 640, device: 2 },
    { name: 'three device pixels', viewport: { width: 2000, height: 1600 }, dpr: 1,
      css_width: 1920, device: 3 },
    { name: 'smaller than the frame', viewport: { width: 500, height: 400 }, dpr: 1,
      css_width: 640 * 344 / 480, device: null },
  ];
  for (const c of cases) {
    it(`${c.name}: nearest-neighbour, and a click on the forward box turns to page 2`, async () => {
      const page = await h.open(browser, server.url,
        { viewport: c.viewport, deviceScaleFactor: c.dpr });
      const box = await page.locator('#canvas').boundingBox();
      assert.ok(Math.abs(box.width - c.css_width) < 0.05, `canvas ${box.width} CSS pixels wide`);
      assert.ok(Math.abs(box.height - c.css_width * 3 / 4) < 0.05);
      if (c.device) {
        // The axis's one column: exactly `device` screen columns brown, blue beside.
        const shot = await h.screenshot(page);
        const left = Math.round(box.x * c.dpr) + 319 * c.device;
        const y = Math.round(box.y * c.dpr) + 155 * c.device + 1;
        for (let k = 0; k < c.device; ++k) assert.equal(shot.at(left + k, y), colour.brown);
        assert.equal(shot.at(left - 1, y), colour.blue);
        assert.equal(shot.at(left + c.device, y), colour.blue);
      }
      await h.click(page, 195, 95);
      assert.ok(await h.wait_pixel(page, 50, 14, colour.brown), 'page 2 never showed');
      assert.equal(await h.pixel(page, 69, 13), colour.green, "page 1's caption is still there");
      assert.equal(await h.pixel(page, 185, 50), colour.green);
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
    { name: 'Ctrl+C while a number is read: 255, no message', code: 255, console: /^$/,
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
      assert.equal(await h.pixel(page, 319, 155), colour.brown, 'the axes are gone');
      const last = await h.frame(page);
      await h.click(page, 30, 50);
      await page.keyboard.type('3');
      await page.waitForTimeout(300);
      assert.deepEqual(await h.frame(page), last, 'the picture changed after the end');
      await page.context().close();
    });
  }
});

describe('no canvas', () => {
  it('writes «ошибка инициализации» to the console and ends with 0 at Enter', async () => {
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
      assert.equal((await h.exit_code(page)).code, 0);
      assert.equal(await area.inputValue(), 'ошибка инициализации\nдо Enter\n');
      await page.context().close();
    } finally {
      await bare.close();
    }
  });
});
