// pictopak in the browser: the library's own code, compiled to WebAssembly,
// behind three functions. Importing this module loads pictopak.wasm from
// beside it (in a page by fetch, under Node from the file system).
//
//   pack(faceText)    -> { text, status }   packs a face text
//   unpack(packed)    -> { text, status }   unpacks a packed text
//   faceFromPixels(rgba, width, height, options) -> { pixels, text, status }
//   createPicture(rgba, width, height) -> picture with .face(options), .free()
//
// Texts are JS strings, handed to the library as their UTF-8 bytes, so the
// result is byte for byte what the C library gives for the same bytes.
// Calls are synchronous and must not overlap (the library keeps its state in
// one static place); in a page that is always so.

/** The library's status codes, as its C header fixes them. */
export const Status = Object.freeze({
  Ok: 0,
  ExcessDigits: 1,
  MissingDigits: -1,
  Overflow: -2,
});

/** A one-line message for each status, as a person should read it. */
export function describeStatus(status) {
  switch (status) {
    case Status.Ok:
      return 'OK';
    case Status.ExcessDigits:
      return 'The face text has more than 576 hexadecimal digits: the first 576 were used.';
    case Status.MissingDigits:
      return 'The face text has fewer than 576 hexadecimal digits: nothing was packed.';
    case Status.Overflow:
      return 'The packed text is too long to be a face: nothing was unpacked.';
    default:
      return `Unknown status ${status}.`;
  }
}

const PackedMax = 625; // longest packed text with its NUL
const FaceTextSize = 1057; // canonical face text with its NUL
/** Side of a face in pixels. */
export const Side = 48;

async function loadBytes() {
  const url = new URL('pictopak.wasm', import.meta.url);
  if (url.protocol === 'file:') {
    const { readFile } = await import('node:fs/promises');
    return readFile(url);
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`cannot load ${url}: HTTP ${response.status}`);
  return response.arrayBuffer();
}

// The module imports only what emscripten's standalone runtime asks of its
// host: a 32-bit scratch value for the setjmp support, a note that the
// memory grew (the views below are taken afresh at every call anyway), and
// the few system calls with which the C runtime reports an internal fault
// on standard error before abort(). Anything else it might ask for in a
// later build is answered by a function that says what was missing.
let tempRet0 = 0;
let memory = null;
let faultText = '';
const host = {
  getTempRet0: () => tempRet0,
  setTempRet0: (value) => {
    tempRet0 = value;
  },
  emscripten_notify_memory_growth: () => {},
  // Writes to standard output and error go to the console, a line at a time.
  fd_write: (fd, iovs, count, written) => {
    const view = new DataView(memory.buffer);
    let total = 0;
    for (let i = 0; i < count; i++) {
      const at = view.getUint32(iovs + 8 * i, true);
      const length = view.getUint32(iovs + 8 * i + 4, true);
      faultText += new TextDecoder().decode(new Uint8Array(memory.buffer, at, length));
      total += length;
    }
    const lines = faultText.split('\n');
    faultText = lines.pop();
    for (const line of lines) console.error(line);
    view.setUint32(written, total, true);
    return 0;
  },
  fd_seek: () => 70, // ESPIPE: standard error cannot seek
  fd_close: () => 0,
  proc_exit: (code) => {
    throw new Error(`pictopak.wasm stopped (exit ${code})`);
  },
};
const compiled = await WebAssembly.compile(await loadBytes());
const imports = {};
for (const { module: space, name } of WebAssembly.Module.imports(compiled)) {
  imports[space] ??= {};
  imports[space][name] =
    host[name] ??
    (() => {
      throw new Error(`pictopak.wasm needs ${space}.${name}, which this module does not provide`);
    });
}
const instance = await WebAssembly.instantiate(compiled, imports);
const wasm = instance.exports;
memory = wasm.memory;
wasm._initialize();

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Runs fn on a heap buffer of size bytes that first holds text's bytes and a
// NUL; always freed.
function withText(text, size, fn) {
  const bytes = encoder.encode(text);
  const length = Math.max(size, bytes.length + 1);
  const address = wasm.malloc(length);
  if (address === 0) throw new Error('out of memory');
  try {
    const heap = new Uint8Array(wasm.memory.buffer, address, length);
    heap.set(bytes);
    heap[bytes.length] = 0;
    return fn(address);
  } finally {
    wasm.free(address);
  }
}

function readText(address) {
  const heap = new Uint8Array(wasm.memory.buffer);
  let end = address;
  while (heap[end] !== 0) end++;
  return decoder.decode(heap.subarray(address, end));
}

/**
 * Packs a face text (576 hexadecimal digits, read as leniently as the library
 * reads them). Returns { text, status }: text is the packed text on Status.Ok
 * and Status.ExcessDigits, and null on Status.MissingDigits.
 */
export function pack(faceText) {
  return withText(String(faceText), PackedMax, (address) => {
    const status = wasm.pictopak(address);
    return { text: status >= 0 ? readText(address) : null, status };
  });
}

/**
 * Unpacks a packed text. Returns { text, status }: text is the canonical
 * face text (48 lines of "0xHHHH,0xHHHH,0xHHHH,") on Status.Ok, and null on
 * Status.Overflow.
 */
export function unpack(packedText) {
  return withText(String(packedText), FaceTextSize, (address) => {
    const status = wasm.unpictopak(address);
    return { text: status === Status.Ok ? readText(address) : null, status };
  });
}

// ---- Faces as pixels ------------------------------------------------------

const FaceDigits = (Side * Side) / 4;
const HexDigits = '0123456789ABCDEF';

/**
 * The face text (576 hexadecimal digits, no separators) of 2304 pixels in
 * row-major order, non-zero for set. pack() reads it; unpack(pack(...).text)
 * gives its canonical layout.
 */
export function faceTextOf(pixels) {
  let text = '';
  for (let digit = 0; digit < FaceDigits; digit++) {
    const p = digit * 4;
    const value =
      (pixels[p] ? 8 : 0) | (pixels[p + 1] ? 4 : 0) | (pixels[p + 2] ? 2 : 0) | (pixels[p + 3] ? 1 : 0);
    text += HexDigits[value];
  }
  return text;
}

/** The 2304 pixels (1 set, 0 clear) of a canonical face text, as unpack() gives it. */
export function pixelsOf(canonicalFaceText) {
  const digits = canonicalFaceText.replace(/0x/g, '').replace(/[^0-9A-F]/g, '');
  if (digits.length !== FaceDigits) throw new Error('not a canonical face text');
  const pixels = new Uint8Array(Side * Side);
  for (let p = 0; p < pixels.length; p++) {
    pixels[p] = (parseInt(digits[p >> 2], 16) >> (3 - (p & 3))) & 1;
  }
  return pixels;
}

/** The number of digits ("!" to "~") in a packed text. */
export function digitCount(packedText) {
  let count = 0;
  for (const c of packedText ?? '') if (c >= '!' && c <= '~') count++;
  return count;
}

/**
 * Tells a face text from a packed text, as the command-line tool does: face
 * text is what packs (576 hexadecimal digits as the reader counts them; no
 * packed text of a face has that many), or what holds some hexadecimal digits
 * and otherwise only "x", "X", commas, semicolons, braces and non-printing
 * characters, so that a short face text is reported as short rather than
 * read as packed text.
 */
export function looksLikeFaceText(text) {
  if (pack(text).status >= 0) return true;
  let anyDigit = false;
  for (const c of text) {
    const hex = /[0-9A-Fa-f]/.test(c);
    anyDigit ||= hex;
    if (c >= '!' && c <= '~' && !hex && !'xX,;{}'.includes(c)) return false;
  }
  return anyDigit;
}

// ---- Pictures to faces ----------------------------------------------------

/** The pipeline's statuses (imaging/face_pipeline.hpp), as their numbers. */
export const PictureStatus = Object.freeze({
  Ok: 0,
  EmptyPicture: 1,
  PixelCountMismatch: 2,
  CropOutside: 3,
  BadGamma: 4,
  BadSharpen: 5,
  BadThreshold: 6,
  SquareTooLarge: 7,
});

const pictureMessages = [
  'OK',
  'The picture has no pixels.',
  'The pixel buffer does not match the picture\'s size.',
  'The framing square lies outside the picture.',
  'The gamma must be a number above 0.',
  'The sharpening must be a number of 0 or more.',
  'The threshold must be 0 to 255, and not given with dithering.',
  'The framing square is over 16384 pixels a side; frame a smaller part of the picture.',
];

/** A one-line message for a PictureStatus. */
export function describePictureStatus(status) {
  return pictureMessages[status] ?? `Unknown status ${status}.`;
}

// The page's names of the ways grey becomes bits, and their numbers in
// web/wasm/page_exports.cpp.
const bitsModes = { auto: 0, threshold: 1, floyd: 2, atkinson: 3, ordered: 4 };

function heapAlloc(size) {
  const address = wasm.malloc(size);
  if (address === 0) throw new Error(`out of memory for ${size} bytes`);
  return address;
}

/**
 * Copies an RGBA picture (8 bits a channel, not premultiplied, row-major, no
 * padding: what ImageData holds) into the module once, so that it can be
 * framed and toned many times. Call free() when done with it.
 *
 * picture.face(options) -> { pixels, text, status }. Options, all optional:
 *   crop:      { x, y, side } square in picture pixels (clipped to the
 *              picture); default the centred square
 *   mode:      'auto' (Otsu's threshold, the default), 'threshold',
 *              'floyd', 'atkinson' or 'ordered' (dithering)
 *   threshold: 0 to 255, grey levels up to it become set (mode 'threshold')
 *   invert, normalize: booleans; gamma (> 0, default 1), sharpen (>= 0,
 *              default 0): the tone steps of the command-line tool
 * pixels is a Uint8Array of 2304 bytes, row-major, 1 set (black) and 0
 * clear; text its canonical face text. On a bad argument, status is not
 * PictureStatus.Ok and pixels and text are null.
 */
export function createPicture(rgba, width, height) {
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1) {
    throw new RangeError(`bad picture size ${width}x${height}`);
  }
  if (rgba.length !== width * height * 4) {
    throw new RangeError(`${rgba.length} bytes of RGBA for a ${width}x${height} picture`);
  }
  let pixelsAt = heapAlloc(rgba.length);
  new Uint8Array(wasm.memory.buffer, pixelsAt, rgba.length).set(rgba);
  const greyAt = heapAlloc(Side * Side);
  const faceAt = heapAlloc(Side * Side);
  let framedAs = null; // the crop whose grey sits at greyAt
  let framedStatus = PictureStatus.Ok;
  return {
    width,
    height,
    face(options = {}) {
      if (pixelsAt === 0) throw new Error('the picture was freed');
      const crop = options.crop ?? { x: 0, y: 0, side: 0 };
      const key = `${crop.x},${crop.y},${crop.side}`;
      if (framedAs !== key) {
        framedStatus = wasm.ppk_framed_grey(pixelsAt, width, height, crop.x, crop.y, crop.side, greyAt);
        framedAs = key;
      }
      if (framedStatus !== PictureStatus.Ok) return { pixels: null, text: null, status: framedStatus };
      const mode = bitsModes[options.mode ?? 'auto'];
      if (mode === undefined) throw new RangeError(`unknown mode ${options.mode}`);
      const status = wasm.ppk_face_from_grey(
        greyAt,
        options.normalize ? 1 : 0,
        options.gamma ?? 1,
        options.sharpen ?? 0,
        options.invert ? 1 : 0,
        mode,
        options.threshold ?? 127,
        faceAt,
      );
      if (status !== PictureStatus.Ok) return { pixels: null, text: null, status };
      const pixels = new Uint8Array(wasm.memory.buffer, faceAt, Side * Side).slice();
      return { pixels, text: unpack(pack(faceTextOf(pixels)).text).text, status };
    },
    free() {
      if (pixelsAt === 0) return;
      for (const address of [pixelsAt, greyAt, faceAt]) wasm.free(address);
      pixelsAt = 0;
    },
  };
}

/** One picture to one face: createPicture(...).face(options), then freed. */
export function faceFromPixels(rgba, width, height, options = {}) {
  const picture = createPicture(rgba, width, height);
  try {
    return picture.face(options);
  } finally {
    picture.free();
  }
}
