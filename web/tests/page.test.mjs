// The converter page in headless Chromium, checked against the native build
// of the same library and tool on the same inputs.
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  artifacts,
  launchBrowser,
  nativeBuild,
  nativeCodec,
  nativeImport,
  openPage,
  root,
  startServer,
} from './harness.mjs';

const Side = 48;
const requests = [];
let server;
let browser;
let page;

before(async () => {
  nativeBuild();
  server = await startServer();
  browser = await launchBrowser();
  page = await openPage(browser, server.url, requests);
});

after(async () => {
  await browser?.close();
  server?.stop();
});

// ---- Faces to test with ---------------------------------------------------

// A small deterministic generator, so that a failure can be replayed.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

function canonicalText(pixels) {
  let text = '';
  for (let row = 0; row < Side; row++) {
    for (let group = 0; group < 3; group++) {
      let value = 0;
      for (let i = 0; i < 16; i++) value = value * 2 + (pixels[row * Side + group * 16 + i] ? 1 : 0);
      text += `0x${value.toString(16).toUpperCase().padStart(4, '0')},`;
    }
    text += '\n';
  }
  return text;
}

function randomFace(seed, density) {
  const next = random(seed);
  return canonicalText(Array.from({ length: Side * Side }, () => next() < density));
}

// A face of the most information: its transformed picture is all set but
// one 2x2 cell in each of the nine 16x16 blocks. It packs to 608 digits.
function longestFace(cell) {
  const transformed = Array.from({ length: Side * Side }, (_, p) => {
    const x = (p % Side) % 16;
    const y = Math.floor(p / Side) % 16;
    return !(Math.floor(x / 2) === cell % 8 && Math.floor(y / 2) === Math.floor(cell / 8));
  });
  return nativeCodec('untransform', canonicalText(transformed)).text;
}

const digitCount = (text) => [...text].filter((c) => c >= '!' && c <= '~').length;

// ---- Texts: the page's module against the native library ------------------

describe('texts', () => {
  test('pack and unpack give the native library\'s texts and statuses, byte for byte', async () => {
    const digits575 = '5A'.repeat(287) + '7';
    const faces = {
      'all clear': '0x0000,0x0000,0x0000,\n'.repeat(48),
      'all set': '0xFFFF,0xFFFF,0xFFFF,\n'.repeat(48),
      'random, sparse': randomFace(1, 0.1),
      'random, half': randomFace(2, 0.5),
      'random, dense': randomFace(3, 0.9),
      'bare lower-case digits': randomFace(4, 0.3).replace(/0x/g, '').replace(/[^0-9A-F]/g, '').toLowerCase(),
      'C array': `{ ${randomFace(5, 0.4).trim().replace(/\n/g, ' ')} };`,
      'tabs and non-ASCII between digits': randomFace(6, 0.5).replace(/,/g, '\té€'),
      'longest, cell 0': longestFace(0),
      'longest, cell 27': longestFace(27),
      'longest, cell 63': longestFace(63),
    };
    const cases = {
      ...faces,
      '577 digits': `${digits575}ABF`,
      '576th digit from "0x5"': `${digits575}0x5`,
      '575 digits': digits575,
      'empty text': '',
      '703 "~"': '~'.repeat(703),
      '704 "~"': '~'.repeat(704),
      '800 "!"': '!'.repeat(800),
      'printable noise': Array.from({ length: 300 }, (_, i) => String.fromCharCode(33 + ((i * 37) % 94))).join(''),
    };
    for (const [name, face] of Object.entries(faces)) {
      const packed = nativeCodec('pack', face).text;
      cases[`packed ${name}`] = packed;
      cases[`packed ${name}, reflowed`] = ` ${packed.replace(/\s+/g, '').match(/.{1,40}/g).join('\r\n\t')}é`;
    }

    const names = Object.keys(cases);
    const inPage = await page.evaluate(async (texts) => {
      const ppk = await import('./pictopak.mjs');
      return texts.map((text) => ({ pack: ppk.pack(text), unpack: ppk.unpack(text) }));
    }, Object.values(cases));
    names.forEach((name, i) => {
      for (const command of ['pack', 'unpack']) {
        assert.deepEqual(inPage[i][command], nativeCodec(command, cases[name]), `${command} of ${name}`);
      }
    });

    // The table holds the cases it claims to hold.
    const result = (name, command) => inPage[names.indexOf(name)][command];
    assert.equal(result('577 digits', 'pack').status, 1);
    assert.equal(result('576th digit from "0x5"', 'pack').status, 0);
    assert.equal(result('575 digits', 'pack').status, -1);
    assert.equal(result('empty text', 'pack').status, -1);
    assert.equal(result('703 "~"', 'unpack').status, 0);
    assert.equal(result('704 "~"', 'unpack').status, -2);
    for (const cell of [0, 27, 63]) {
      assert.equal(digitCount(result(`longest, cell ${cell}`, 'pack').text), 608);
      assert.equal(result(`packed longest, cell ${cell}`, 'unpack').text, faces[`longest, cell ${cell}`]);
    }
  });
});

// ---- Pictures: the page's pipeline against `pictopak import` --------------

async function nextFrames() {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

async function loadPicture(file) {
  await page.evaluate(() => performance.clearMeasures('picture-to-face'));
  await page.setInputFiles('#file-input', file);
  await page.waitForFunction(() => performance.getEntriesByName('picture-to-face').length > 0);
  await nextFrames();
}

async function downloaded(selector) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  return { name: download.suggestedFilename(), bytes: await readFile(await download.path()) };
}

async function pageFaceText() {
  return (await downloaded('#download-face')).bytes.toString('utf8');
}

async function setMode({ mode, threshold, method, invert = false, normalize = false, sharpen = 0.5 }) {
  await page.setChecked('#invert', invert);
  await page.setChecked('#normalize', normalize);
  await page.fill('#sharpen', String(sharpen));
  if (mode === 'threshold') await page.fill('#threshold', String(threshold));
  if (mode === 'dither') await page.selectOption('#dither-method', method);
  await page.check(`#mode-${mode}`);
  await nextFrames();
}

// The options of the command the page shows, after "pictopak import FILE".
async function pageCommand(file) {
  const words = (await page.locator('#command').textContent()).split(' ');
  assert.deepEqual(words.slice(0, 3), ['pictopak', 'import', path.basename(file)]);
  return words.slice(3);
}

describe('pictures', () => {
  // Each mode of the page with the tool's options for it. The page has no
  // face finder; its command pins the square with --crop.
  const modes = [
    { name: 'automatic threshold', page: { mode: 'auto' }, tool: [] },
    { name: 'threshold 90', page: { mode: 'threshold', threshold: 90 }, tool: ['--threshold', '90'] },
    { name: 'threshold 200', page: { mode: 'threshold', threshold: 200 }, tool: ['--threshold', '200'] },
    { name: 'Floyd-Steinberg', page: { mode: 'dither', method: 'floyd' }, tool: ['--dither', 'floyd'] },
    { name: 'Atkinson', page: { mode: 'dither', method: 'atkinson' }, tool: ['--dither', 'atkinson'] },
    { name: 'ordered', page: { mode: 'dither', method: 'ordered' }, tool: ['--dither', 'ordered'] },
    { name: 'inverted', page: { mode: 'auto', invert: true }, tool: ['--invert'] },
    {
      name: 'inverted, Floyd-Steinberg',
      page: { mode: 'dither', method: 'floyd', invert: true },
      tool: ['--dither', 'floyd', '--invert'],
    },
    { name: 'normalized', page: { mode: 'threshold', threshold: 100, normalize: true }, tool: ['--normalize', '--threshold', '100'] },
    { name: 'not sharpened', page: { mode: 'auto', sharpen: 0 }, tool: ['--sharpen', '0'] },
    { name: 'sharpened more', page: { mode: 'dither', method: 'atkinson', sharpen: 1.5 }, tool: ['--sharpen', '1.5', '--dither', 'atkinson'] },
  ];
  // Each picture with its centred square, as the tool without a face finder
  // takes it.
  const pictures = {
    'examples/face.png': '240x240+40+0',
    'web/tests/fixtures/portrait.png': '210x210+0+35',
  };

  for (const [picture, square] of Object.entries(pictures)) {
    test(`${picture} gives the face of pictopak import in each mode`, async () => {
      const file = path.join(root, picture);
      await loadPicture(file);
      const faces = new Set();
      for (const mode of modes) {
        await setMode(mode.page);
        const options = await pageCommand(file);
        assert.deepEqual(options, ['--crop', square, ...mode.tool], mode.name);
        const expected = nativeImport(file, options);
        assert.equal(await pageFaceText(), expected, `${picture}, ${mode.name}`);
        assert.equal(expected, nativeImport(file, ['--no-detect', ...mode.tool]), `${mode.name}, centred square`);
        faces.add(expected);
      }
      // The modes are not all the same face.
      assert.ok(faces.size >= modes.length - 2, `${faces.size} different faces`);
      await setMode(modes[0].page);
    });
  }

  test('a square framed by hand gives the face of pictopak import --crop', async () => {
    const file = path.join(root, 'web/tests/fixtures/portrait.png');
    await loadPicture(file);
    await page.fill('#zoom', '1.7');
    await page.locator('#framing-canvas').scrollIntoViewIfNeeded();
    const canvas = await page.locator('#framing-canvas').boundingBox();
    await page.mouse.move(canvas.x + canvas.width / 2, canvas.y + canvas.height / 2);
    await page.mouse.down();
    await page.mouse.move(canvas.x + canvas.width / 2 - 25, canvas.y + canvas.height / 2 - 35, { steps: 4 });
    await page.mouse.up();
    await setMode({ mode: 'dither', method: 'ordered' });
    const options = await pageCommand(file);
    assert.equal(options[0], '--crop');
    assert.notEqual(options[1], '210x210+0+35');
    assert.equal(await pageFaceText(), nativeImport(file, options));
    await setMode({ mode: 'auto' });
  });

  test('a dropped or pasted picture opens as a chosen one does; a file that is no picture is said to be one', async () => {
    const file = path.join(root, 'web/tests/fixtures/portrait.png');
    await loadPicture(file);
    const chosen = await pageFaceText();
    const bytes = (await readFile(file)).toString('base64');
    for (const how of ['drop', 'paste']) {
      await page.fill('#paste-text', '0x0000,0x0000,0x0000,\n'.repeat(48));
      await page.evaluate(
        ({ how, bytes }) => {
          const data = new DataTransfer();
          const png = Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
          data.items.add(new File([png], 'portrait.png', { type: 'image/png' }));
          performance.clearMeasures('picture-to-face');
          const event =
            how === 'drop'
              ? new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true })
              : new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
          (how === 'drop' ? document.getElementById('drop-zone') : document.body).dispatchEvent(event);
        },
        { how, bytes },
      );
      await page.waitForFunction(() => performance.getEntriesByName('picture-to-face').length > 0);
      await nextFrames();
      assert.equal(await pageFaceText(), chosen, how);
    }
    await page.setInputFiles('#file-input', { name: 'notes.png', mimeType: 'image/png', buffer: Buffer.from('not a picture') });
    await page.waitForSelector('#message.error');
    assert.equal(await page.locator('#message').textContent(), 'This file cannot be read as a picture.');
    assert.equal(await pageFaceText(), chosen, 'the face stays');
  });

  test('framing: dragging and zooming change the face, and reset brings it back', async () => {
    await loadPicture(path.join(root, 'web/tests/fixtures/portrait.png'));
    const start = await pageFaceText();
    await page.locator('#framing-canvas').scrollIntoViewIfNeeded();
    const canvas = await page.locator('#framing-canvas').boundingBox();
    await page.fill('#zoom', '2');
    await nextFrames();
    const zoomed = await pageFaceText();
    assert.notEqual(zoomed, start);
    await page.mouse.move(canvas.x + canvas.width / 2, canvas.y + canvas.height / 2);
    await page.mouse.down();
    await page.mouse.move(canvas.x + canvas.width / 2 + 30, canvas.y + canvas.height / 2 + 40, { steps: 5 });
    await page.mouse.up();
    await nextFrames();
    assert.notEqual(await pageFaceText(), zoomed);
    const beforeKey = await pageFaceText();
    await page.focus('#framing-canvas');
    await page.keyboard.press('ArrowLeft');
    await nextFrames();
    assert.notEqual(await pageFaceText(), beforeKey);
    await page.click('#reset-framing');
    await nextFrames();
    assert.equal(await pageFaceText(), start);
  });
});

// ---- Editing, copying, pasting --------------------------------------------

async function packedText() {
  return page.locator('#packed').textContent();
}

describe('editing', () => {
  test('the pixel editor sets and clears pixels, and the packed text follows', async () => {
    await page.fill('#paste-text', '0x0000,0x0000,0x0000,\n'.repeat(48));
    await nextFrames();
    const clear = await packedText();
    await page.locator('#face-canvas').scrollIntoViewIfNeeded();
    const box = await page.locator('#face-canvas').boundingBox();
    const cell = box.width / Side;
    const at = (column, row) => [box.x + (column + 0.5) * cell, box.y + (row + 0.5) * cell];

    await page.mouse.click(...at(10, 20));
    const one = await packedText();
    assert.notEqual(one, clear);
    assert.deepEqual(await page.evaluate(async (text) => (await import('./pictopak.mjs')).unpack(text), one), {
      text: nativeCodec('unpack', nativeCodec('pack', `${'0x0000,0x0000,0x0000,\n'.repeat(20)}0x0020,0x0000,0x0000,\n${'0x0000,0x0000,0x0000,\n'.repeat(27)}`).text).text,
      status: 0,
    });
    // A drag from a clear pixel sets every pixel on its way.
    await page.mouse.move(...at(5, 5));
    await page.mouse.down();
    await page.mouse.move(...at(25, 5), { steps: 3 });
    await page.mouse.up();
    const face = await pageFaceText();
    assert.equal(face.split('\n')[5], '0x07FF,0xFFC0,0x0000,');
    // A click on a set pixel clears it; so does the keyboard.
    await page.mouse.click(...at(10, 20));
    await page.focus('#face-canvas');
    for (let i = 0; i < 24 - 5; i++) await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Space');
    assert.equal((await pageFaceText()).split('\n')[5], '0x07FF,0xFF40,0x0000,');
    assert.equal((await pageFaceText()).split('\n')[20], '0x0000,0x0000,0x0000,');
  });

  test('Copy puts the packed text on the clipboard', async () => {
    await page.fill('#paste-text', randomFace(9, 0.5));
    await page.click('#copy');
    await page.waitForSelector('#copy-result:has-text("Copied")');
    const packed = await packedText();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), packed);
    assert.equal(packed, nativeCodec('pack', randomFace(9, 0.5)).text);
    assert.equal(await page.locator('#digit-count').textContent(), `${digitCount(packed)} digits`);
  });

  test('pasted texts show their face, and faulty ones a clear message', async () => {
    const face = randomFace(10, 0.3);
    const packed = nativeCodec('pack', face).text;
    const cases = [
      { text: packed, message: 'Packed text read.', face },
      { text: face, message: 'Face text read.', face },
      { text: `${face}F`, message: /more than 576 hexadecimal digits/, face },
      { text: face.slice(0, 500), message: /fewer than 576 hexadecimal digits/ },
      { text: '~'.repeat(704), message: /too long to be a face/ },
    ];
    for (const { text, message, face: shown } of cases) {
      await page.fill('#paste-text', '0xFFFF,0xFFFF,0xFFFF,\n'.repeat(48));
      await page.fill('#paste-text', text);
      await nextFrames();
      const said = await page.locator('#message').textContent();
      if (typeof message === 'string') assert.equal(said, message);
      else assert.match(said, message);
      // A faulty text leaves the face that was there.
      assert.equal(await pageFaceText(), shown ?? '0xFFFF,0xFFFF,0xFFFF,\n'.repeat(48));
    }
  });

  test('the face downloads as a scaled PNG', async () => {
    await page.fill('#paste-text', randomFace(11, 0.5));
    await page.selectOption('#png-scale', '4');
    const png = await downloaded('#download-png');
    assert.equal(png.name, 'face.png');
    assert.equal(png.bytes.subarray(1, 4).toString(), 'PNG');
    assert.deepEqual([png.bytes.readUInt32BE(16), png.bytes.readUInt32BE(20)], [192, 192]);
  });
});

// ---- Speed, size, looks and privacy ---------------------------------------

describe('speed and looks', () => {
  test('a 12-megapixel photo becomes a face in under 1 s; pack plus unpack under 1 ms; wasm under 100 KB', async (t) => {
    const wasmBytes = statSync(path.join(root, 'build-web/site/pictopak.wasm')).size;
    t.diagnostic(`pictopak.wasm: ${wasmBytes} bytes`);
    assert.ok(wasmBytes < 100 * 1024);

    const codec = await page.evaluate(async (face) => {
      const ppk = await import('./pictopak.mjs');
      for (let i = 0; i < 50; i++) ppk.unpack(ppk.pack(face).text);
      const runs = 500;
      const start = performance.now();
      for (let i = 0; i < runs; i++) ppk.unpack(ppk.pack(face).text);
      return (performance.now() - start) / runs;
    }, longestFace(5));
    t.diagnostic(`pack + unpack of a 608-digit face: ${codec.toFixed(3)} ms`);
    assert.ok(codec < 1);

    // A 4000x3000 JPEG drawn in the page: gradients, shapes and noise, so
    // that it decodes like a photo.
    const times = [];
    for (let run = 0; run < 3; run++) {
      await page.evaluate(async (seed) => {
        const canvas = new OffscreenCanvas(4000, 3000);
        const context = canvas.getContext('2d');
        const gradient = context.createLinearGradient(0, 0, 4000, 3000);
        gradient.addColorStop(0, '#3a6ea5');
        gradient.addColorStop(1, '#f0d8b0');
        context.fillStyle = gradient;
        context.fillRect(0, 0, 4000, 3000);
        let state = seed;
        const next = () => ((state = (state * 1103515245 + 12345) % 2147483648) / 2147483648);
        for (let i = 0; i < 400; i++) {
          context.fillStyle = `hsl(${next() * 360} 50% ${20 + next() * 60}%)`;
          context.beginPath();
          context.ellipse(next() * 4000, next() * 3000, 20 + next() * 400, 20 + next() * 300, 0, 0, 7);
          context.fill();
        }
        const noise = context.createImageData(256, 256);
        for (let i = 0; i < noise.data.length; i++) noise.data[i] = (i & 3) === 3 ? 40 : next() * 255;
        const tile = new OffscreenCanvas(256, 256);
        tile.getContext('2d').putImageData(noise, 0, 0);
        context.fillStyle = context.createPattern(tile, 'repeat');
        context.fillRect(0, 0, 4000, 3000);
        const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.9 });
        const files = new DataTransfer();
        files.items.add(new File([blob], 'photo.jpg', { type: 'image/jpeg' }));
        performance.clearMeasures('picture-to-face');
        const input = document.getElementById('file-input');
        input.files = files.files;
        input.dispatchEvent(new Event('change'));
      }, run + 1);
      await page.waitForFunction(() => performance.getEntriesByName('picture-to-face').length > 0);
      times.push(await page.evaluate(() => performance.getEntriesByName('picture-to-face')[0].duration));
    }
    t.diagnostic(`12-megapixel JPEG to face: ${times.map((ms) => ms.toFixed(0)).join(', ')} ms`);
    assert.ok(Math.min(...times) < 1000, `best of three ${Math.min(...times)} ms`);
  });

  test('screenshots of the page with a face, wide and phone-sized', async () => {
    await loadPicture(path.join(root, 'web/tests/fixtures/portrait.png'));
    await setMode({ mode: 'auto', invert: false });
    await page.fill('#paste-text', '');
    await page.screenshot({ path: path.join(artifacts, 'page.png'), fullPage: true });

    const phone = await openPage(browser, server.url, requests, { width: 390, height: 844 });
    await phone.setInputFiles('#file-input', path.join(root, 'web/tests/fixtures/portrait.png'));
    await phone.waitForFunction(() => performance.getEntriesByName('picture-to-face').length > 0);
    // Nothing sticks out sideways on a phone.
    assert.ok(await phone.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
    await phone.screenshot({ path: path.join(artifacts, 'page-phone.png'), fullPage: true });
    assert.deepEqual(phone.errors, []);
    await phone.context().close();
  });

  test('no request leaves 127.0.0.1, and the page reports no errors', () => {
    assert.ok(requests.length > 0);
    const away = requests.filter((url) => !/^(https?:\/\/127\.0\.0\.1:\d+\/|blob:http:\/\/127\.0\.0\.1:\d+\/|data:)/.test(url));
    assert.deepEqual(away, []);
    assert.deepEqual(page.errors, []);
  });
});
