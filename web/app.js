// The converter page: a picture, framed by hand, becomes a face through the
// library's own pipeline and codec (pictopak.mjs); the face can be edited
// pixel by pixel, and its packed text copied or downloaded.
import * as ppk from './pictopak.mjs';

const Side = ppk.Side;
const $ = (id) => document.getElementById(id);

const state = {
  picture: null, // the decoded picture in the module's memory
  preview: null, // a small copy of it for drawing the framing view
  width: 0,
  height: 0,
  crop: null, // { x, y, side } in picture pixels
  grid: new Uint8Array(Side * Side), // 1 = set (black)
  packed: '',
  faceText: '',
};

// ---- Decoding -------------------------------------------------------------

const Untouched = { colorSpaceConversion: 'none', premultiplyAlpha: 'none' };

// The picture's own RGBA values, as its file stores them: no colour
// management and no premultiplied alpha, so that the page sees the same
// pixels as the command-line tool. A 2D canvas keeps its pixels
// premultiplied: exact where a pixel is opaque or fully transparent (whose
// colour counts for nothing), but one level off now and then where it is
// half transparent. A WebGL texture keeps the values as they are, so WebGL
// reads the pictures that have such pixels, in tiles as large as its
// textures may be. It is three times slower, hence not the first choice.
async function rgbaOf(bitmap) {
  const rgba = rgbaByCanvas(bitmap);
  if (!hasHalfTransparency(rgba)) return rgba;
  return (await rgbaByWebGl(bitmap)) ?? rgba;
}

function hasHalfTransparency(rgba) {
  for (let i = 3; i < rgba.length; i += 4) {
    if (rgba[i] !== 255 && rgba[i] !== 0) return true;
  }
  return false;
}

function rgbaByCanvas(bitmap) {
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  return context.getImageData(0, 0, bitmap.width, bitmap.height).data;
}

// Null without WebGL 2.
async function rgbaByWebGl(bitmap) {
  const { width, height } = bitmap;
  const gl = new OffscreenCanvas(1, 1).getContext('webgl2');
  if (!gl) return null;
  const rgba = new Uint8ClampedArray(width * height * 4);
  const tile = gl.getParameter(gl.MAX_TEXTURE_SIZE);
  const texture = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
  gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
  gl.pixelStorei(gl.PACK_ALIGNMENT, 1);
  const framebuffer = gl.createFramebuffer();
  gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
  for (let y = 0; y < height; y += tile) {
    for (let x = 0; x < width; x += tile) {
      const w = Math.min(tile, width - x);
      const h = Math.min(tile, height - y);
      const part = w === width && h === height ? bitmap : await createImageBitmap(bitmap, x, y, w, h, Untouched);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE, part);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
      const pixels = new Uint8Array(w * h * 4);
      gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      if (part !== bitmap) part.close();
      for (let row = 0; row < h; row++) {
        rgba.set(pixels.subarray(row * w * 4, (row + 1) * w * 4), ((y + row) * width + x) * 4);
      }
    }
  }
  const failed = gl.isContextLost() || gl.getError() !== gl.NO_ERROR;
  gl.deleteFramebuffer(framebuffer);
  gl.deleteTexture(texture);
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  return failed ? null : rgba;
}

async function decodePicture(blob) {
  const bitmap = await createImageBitmap(blob, Untouched);
  const { width, height } = bitmap;
  const rgba = await rgbaOf(bitmap);
  const scale = Math.min(1, 840 / Math.max(width, height));
  const preview = await createImageBitmap(bitmap, {
    resizeWidth: Math.max(1, Math.round(width * scale)),
    resizeHeight: Math.max(1, Math.round(height * scale)),
    resizeQuality: 'medium',
  });
  bitmap.close();
  return { rgba, width, height, preview };
}

async function openPicture(blob) {
  performance.mark('picture-chosen');
  showMessage('');
  let decoded;
  try {
    decoded = await decodePicture(blob);
  } catch {
    showMessage('This file cannot be read as a picture.', 'error');
    return;
  }
  state.picture?.free();
  state.preview?.close();
  state.picture = ppk.createPicture(decoded.rgba, decoded.width, decoded.height);
  state.preview = decoded.preview;
  state.width = decoded.width;
  state.height = decoded.height;
  state.name = blob.name ?? null;
  $('framing').hidden = false;
  resetFraming();
}

// ---- Framing --------------------------------------------------------------

const Zoom = $('zoom');
const FramingCanvas = $('framing-canvas');

function resetFraming() {
  Zoom.value = '1';
  const side = Math.min(state.width, state.height);
  state.crop = {
    x: Math.floor((state.width - side) / 2),
    y: Math.floor((state.height - side) / 2),
    side,
  };
  sizeFramingCanvas();
  refreshFace();
}

// The square keeps its centre as it grows or shrinks, and stays inside.
function setCrop(centreX, centreY, side) {
  side = Math.round(Math.max(Math.min(side, state.width, state.height), 1));
  const x = Math.round(centreX - side / 2);
  const y = Math.round(centreY - side / 2);
  state.crop = {
    x: Math.min(Math.max(x, 0), state.width - side),
    y: Math.min(Math.max(y, 0), state.height - side),
    side,
  };
  refreshFace();
}

function cropCentre() {
  const { x, y, side } = state.crop;
  return [x + side / 2, y + side / 2];
}

function zoomTo(zoom) {
  const [cx, cy] = cropCentre();
  setCrop(cx, cy, Math.min(state.width, state.height) / zoom);
}

function sizeFramingCanvas() {
  const box = 420;
  const scale = box / Math.max(state.width, state.height);
  FramingCanvas.width = Math.max(1, Math.round(state.width * scale));
  FramingCanvas.height = Math.max(1, Math.round(state.height * scale));
}

function drawFraming() {
  if (!state.preview) return;
  const context = FramingCanvas.getContext('2d');
  const { width, height } = FramingCanvas;
  const scale = width / state.width;
  context.drawImage(state.preview, 0, 0, width, height);
  const { x, y, side } = state.crop;
  const [sx, sy, ss] = [x * scale, y * scale, side * scale];
  context.fillStyle = 'rgba(0, 0, 0, 0.5)';
  context.beginPath();
  context.rect(0, 0, width, height);
  context.rect(sx, sy, ss, ss);
  context.fill('evenodd');
  context.lineWidth = 2;
  context.strokeStyle = '#fff';
  context.strokeRect(sx + 1, sy + 1, ss - 2, ss - 2);
  context.strokeStyle = '#1557b0';
  context.setLineDash([6, 6]);
  context.strokeRect(sx + 1, sy + 1, ss - 2, ss - 2);
  context.setLineDash([]);
}

function picturePixelsPerCssPixel() {
  return state.width / FramingCanvas.getBoundingClientRect().width;
}

function wireFraming() {
  let drag = null;
  FramingCanvas.addEventListener('pointerdown', (event) => {
    if (!state.crop) return;
    FramingCanvas.setPointerCapture(event.pointerId);
    drag = { x: event.clientX, y: event.clientY, centre: cropCentre() };
  });
  FramingCanvas.addEventListener('pointermove', (event) => {
    if (!drag) return;
    const k = picturePixelsPerCssPixel();
    setCrop(
      drag.centre[0] + (event.clientX - drag.x) * k,
      drag.centre[1] + (event.clientY - drag.y) * k,
      state.crop.side,
    );
  });
  const stop = () => {
    drag = null;
  };
  FramingCanvas.addEventListener('pointerup', stop);
  FramingCanvas.addEventListener('pointercancel', stop);
  FramingCanvas.addEventListener(
    'wheel',
    (event) => {
      if (!state.crop) return;
      event.preventDefault();
      const zoom = Number(Zoom.value) * (event.deltaY < 0 ? 1.1 : 1 / 1.1);
      Zoom.value = String(Math.min(Math.max(zoom, Number(Zoom.min)), Number(Zoom.max)));
      zoomTo(Number(Zoom.value));
    },
    { passive: false },
  );
  FramingCanvas.addEventListener('keydown', (event) => {
    if (!state.crop) return;
    const step = Math.max(1, Math.round(state.crop.side / 20));
    const moves = {
      ArrowLeft: [-step, 0],
      ArrowRight: [step, 0],
      ArrowUp: [0, -step],
      ArrowDown: [0, step],
    };
    const [cx, cy] = cropCentre();
    if (moves[event.key]) {
      setCrop(cx + moves[event.key][0], cy + moves[event.key][1], state.crop.side);
    } else if (event.key === '+' || event.key === '=' || event.key === '-') {
      const zoom = Number(Zoom.value) * (event.key === '-' ? 1 / 1.1 : 1.1);
      Zoom.value = String(Math.min(Math.max(zoom, Number(Zoom.min)), Number(Zoom.max)));
      zoomTo(Number(Zoom.value));
    } else {
      return;
    }
    event.preventDefault();
  });
  Zoom.addEventListener('input', () => state.crop && zoomTo(Number(Zoom.value)));
  $('reset-framing').addEventListener('click', () => state.picture && resetFraming());
}

// ---- Tone -----------------------------------------------------------------

function toneOptions() {
  const choice = document.querySelector('input[name=mode]:checked').value;
  return {
    mode: choice === 'dither' ? $('dither-method').value : choice,
    threshold: Number($('threshold').value),
    invert: $('invert').checked,
    normalize: $('normalize').checked,
    sharpen: Number($('sharpen').value),
  };
}

// The tool's default sharpening; the page starts from the tool's defaults.
const ToolSharpen = 0.5;

// The command that makes the same face from the same picture file: the
// square by hand, so that the tool's face finder does not move it.
function showCommand() {
  const { mode, threshold, invert, normalize, sharpen } = toneOptions();
  const words = ['pictopak', 'import', state.picture ? (state.name ?? 'PICTURE') : 'PICTURE'];
  if (state.crop) {
    const { x, y, side } = state.crop;
    words.push('--crop', `${side}x${side}+${x}+${y}`);
  }
  if (normalize) words.push('--normalize');
  if (sharpen !== ToolSharpen) words.push('--sharpen', String(sharpen));
  if (mode === 'threshold') words.push('--threshold', String(threshold));
  if (mode !== 'auto' && mode !== 'threshold') words.push('--dither', mode);
  if (invert) words.push('--invert');
  $('command').textContent = words.map(quoted).join(' ');
}

// A word as a POSIX shell reads it back.
function quoted(word) {
  return /^[\w@%+=:,./-]+$/.test(word) ? word : `'${word.replace(/'/g, `'\\''`)}'`;
}

// The slider's number counts only when its mode is chosen.
function showThreshold() {
  $('threshold-value').value = $('mode-threshold').checked ? $('threshold').value : '–';
}

function wireTone() {
  for (const radio of document.querySelectorAll('input[name=mode]')) {
    radio.addEventListener('change', () => {
      showThreshold();
      refreshFace();
    });
  }
  $('threshold').addEventListener('input', () => {
    $('mode-threshold').checked = true;
    showThreshold();
    refreshFace();
  });
  $('invert').addEventListener('change', refreshFace);
  $('normalize').addEventListener('change', refreshFace);
  $('sharpen').addEventListener('input', () => {
    $('sharpen-value').value = $('sharpen').value;
    refreshFace();
  });
  $('dither-method').addEventListener('change', () => {
    $('mode-dither').checked = true;
    showThreshold();
    refreshFace();
  });
  showThreshold();
}

// ---- The face -------------------------------------------------------------

// Picture changes come faster than frames; only the last one per frame is
// turned into a face.
let refreshPending = false;
function refreshFace() {
  if (!state.picture || refreshPending) return;
  refreshPending = true;
  requestAnimationFrame(() => {
    refreshPending = false;
    const face = state.picture.face({ ...toneOptions(), crop: state.crop });
    if (face.status !== ppk.PictureStatus.Ok) {
      showMessage(ppk.describePictureStatus(face.status), 'error');
      return;
    }
    state.grid = face.pixels;
    showCommand();
    drawFraming();
    facePixelsChanged();
    // How long a picture took from its file to its face, for the tests.
    if (performance.getEntriesByName('picture-chosen').length) {
      performance.measure('picture-to-face', 'picture-chosen');
      performance.clearMarks('picture-chosen');
    }
  });
}

// The packed text, the face text and the drawing follow the grid.
function facePixelsChanged() {
  const packed = ppk.pack(ppk.faceTextOf(state.grid));
  state.packed = packed.text;
  state.faceText = ppk.unpack(packed.text).text;
  showPacked();
  drawFace();
}

function showPacked() {
  $('packed').textContent = state.packed;
  const digits = ppk.digitCount(state.packed);
  $('digit-count').textContent = `${digits} digit${digits === 1 ? '' : 's'}`;
  $('copy-result').textContent = '';
}

const FaceCanvas = $('face-canvas');
const Cell = FaceCanvas.width / Side;
let cursor = null; // keyboard cursor [column, row], shown while focused

function drawFace() {
  const context = FaceCanvas.getContext('2d');
  context.fillStyle = '#fff';
  context.fillRect(0, 0, FaceCanvas.width, FaceCanvas.height);
  context.fillStyle = '#000';
  for (let row = 0; row < Side; row++) {
    for (let column = 0; column < Side; column++) {
      if (state.grid[row * Side + column]) context.fillRect(column * Cell, row * Cell, Cell, Cell);
    }
  }
  if (cursor && document.activeElement === FaceCanvas) {
    context.lineWidth = 2;
    context.strokeStyle = '#e0301e';
    context.strokeRect(cursor[0] * Cell + 1, cursor[1] * Cell + 1, Cell - 2, Cell - 2);
  }
}

function cellAt(event) {
  const box = FaceCanvas.getBoundingClientRect();
  const column = Math.floor(((event.clientX - box.left) / box.width) * Side);
  const row = Math.floor(((event.clientY - box.top) / box.height) * Side);
  return [Math.min(Math.max(column, 0), Side - 1), Math.min(Math.max(row, 0), Side - 1)];
}

// Every cell on the straight line between two cells, so that a fast drag
// leaves no gaps.
function* cellsBetween([x0, y0], [x1, y1]) {
  const steps = Math.max(Math.abs(x1 - x0), Math.abs(y1 - y0));
  for (let i = 0; i <= steps; i++) {
    const t = steps === 0 ? 0 : i / steps;
    yield [Math.round(x0 + (x1 - x0) * t), Math.round(y0 + (y1 - y0) * t)];
  }
}

function wireEditor() {
  let paint = null; // { value, last }
  FaceCanvas.addEventListener('pointerdown', (event) => {
    FaceCanvas.setPointerCapture(event.pointerId);
    const cell = cellAt(event);
    // A stroke sets pixels if it starts on a clear one, and clears them if
    // it starts on a set one.
    paint = { value: state.grid[cell[1] * Side + cell[0]] ? 0 : 1, last: cell };
    state.grid[cell[1] * Side + cell[0]] = paint.value;
    facePixelsChanged();
  });
  FaceCanvas.addEventListener('pointermove', (event) => {
    if (!paint) return;
    const cell = cellAt(event);
    for (const [column, row] of cellsBetween(paint.last, cell)) {
      state.grid[row * Side + column] = paint.value;
    }
    paint.last = cell;
    facePixelsChanged();
  });
  const stop = () => {
    paint = null;
  };
  FaceCanvas.addEventListener('pointerup', stop);
  FaceCanvas.addEventListener('pointercancel', stop);
  FaceCanvas.addEventListener('focus', () => {
    cursor ??= [Side / 2, Side / 2];
    drawFace();
  });
  FaceCanvas.addEventListener('blur', drawFace);
  FaceCanvas.addEventListener('keydown', (event) => {
    const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    cursor ??= [Side / 2, Side / 2];
    if (moves[event.key]) {
      cursor = [
        Math.min(Math.max(cursor[0] + moves[event.key][0], 0), Side - 1),
        Math.min(Math.max(cursor[1] + moves[event.key][1], 0), Side - 1),
      ];
      drawFace();
    } else if (event.key === ' ' || event.key === 'Enter') {
      const at = cursor[1] * Side + cursor[0];
      state.grid[at] = state.grid[at] ? 0 : 1;
      facePixelsChanged();
    } else {
      return;
    }
    event.preventDefault();
  });
}

// ---- Text in --------------------------------------------------------------

function showMessage(text, kind = '') {
  const message = $('message');
  message.textContent = text;
  message.className = `message ${kind}`;
}

function showPastedText() {
  const text = $('paste-text').value;
  if (text.trim() === '') {
    showMessage('');
    return;
  }
  let faceText;
  if (ppk.looksLikeFaceText(text)) {
    const packed = ppk.pack(text);
    if (packed.text === null) {
      showMessage(ppk.describeStatus(packed.status), 'error');
      return;
    }
    showMessage(
      packed.status === ppk.Status.Ok ? 'Face text read.' : ppk.describeStatus(packed.status),
      packed.status === ppk.Status.Ok ? '' : 'warning',
    );
    faceText = ppk.unpack(packed.text).text;
  } else {
    const face = ppk.unpack(text);
    if (face.text === null) {
      showMessage(ppk.describeStatus(face.status), 'error');
      return;
    }
    showMessage('Packed text read.');
    faceText = face.text;
  }
  state.grid = ppk.pixelsOf(faceText);
  facePixelsChanged();
}

// ---- Out ------------------------------------------------------------------

function download(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function downloadPng() {
  const scale = Number($('png-scale').value);
  const canvas = document.createElement('canvas');
  canvas.width = canvas.height = Side * scale;
  const context = canvas.getContext('2d');
  context.fillStyle = '#fff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.fillStyle = '#000';
  for (let i = 0; i < Side * Side; i++) {
    if (state.grid[i]) context.fillRect((i % Side) * scale, Math.floor(i / Side) * scale, scale, scale);
  }
  canvas.toBlob((blob) => download(blob, 'face.png'), 'image/png');
}

async function copyPacked() {
  try {
    await navigator.clipboard.writeText(state.packed);
    $('copy-result').textContent = 'Copied.';
  } catch {
    // Without clipboard access, select the text so that the keyboard can copy it.
    getSelection().selectAllChildren($('packed'));
    $('copy-result').textContent = 'Selected: press Ctrl+C to copy.';
  }
}

// ---- Picture in -----------------------------------------------------------

function firstImage(items) {
  for (const item of items ?? []) {
    if (item.kind === 'file' && item.type.startsWith('image/')) return item.getAsFile();
  }
  return null;
}

function wireInput() {
  const zone = $('drop-zone');
  $('file-input').addEventListener('change', (event) => {
    const file = event.target.files[0];
    // Cleared, so that choosing the same file again opens it again.
    event.target.value = '';
    if (file) openPicture(file);
  });
  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    zone.classList.add('dragging');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('dragging'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('dragging');
    const file = event.dataTransfer.files[0];
    if (file) openPicture(file);
  });
  // A pasted picture anywhere opens it; pasted text goes where it is pasted.
  document.addEventListener('paste', (event) => {
    const image = firstImage(event.clipboardData?.items);
    if (image) {
      event.preventDefault();
      openPicture(image);
    }
  });
  $('paste-text').addEventListener('input', showPastedText);
}

wireInput();
wireFraming();
wireTone();
wireEditor();
$('copy').addEventListener('click', copyPacked);
$('download-png').addEventListener('click', downloadPng);
$('download-face').addEventListener('click', () =>
  download(new Blob([state.faceText], { type: 'text/plain' }), 'face.txt'),
);
facePixelsChanged();
document.documentElement.dataset.ready = 'true';
