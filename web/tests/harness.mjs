// What the browser tests stand on: the page served by scripts/run-web.sh,
// Debian's Chromium driven by playwright-core, and the native build of the
// same library and tool to compare the page with.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const artifacts = path.join(root, 'build-web/artifacts');
mkdirSync(artifacts, { recursive: true });

// ---- The page -------------------------------------------------------------

/** Starts scripts/run-web.sh on a free port; resolves to { url, stop }. */
export function startServer() {
  const server = spawn('bash', ['scripts/run-web.sh', '0'], {
    cwd: root,
    stdio: ['ignore', 'pipe', 'inherit'],
    detached: true,
  });
  const stop = () => {
    try {
      process.kill(-server.pid, 'SIGTERM');
    } catch {
      // already gone
    }
  };
  return new Promise((resolve, reject) => {
    let output = '';
    const timer = setTimeout(() => {
      stop();
      reject(new Error(`no address from run-web.sh in 5 minutes: ${output}`));
    }, 300_000);
    server.stdout.on('data', (chunk) => {
      output += chunk;
      const address = /http:\/\/127\.0\.0\.1:\d+\//.exec(output);
      if (address) {
        clearTimeout(timer);
        resolve({ url: address[0], stop });
      }
    });
    server.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`run-web.sh exited with ${code}: ${output}`));
    });
  });
}

/** Chromium: $CHROMIUM, else chromium on PATH, else Debian's /usr/bin/chromium. */
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(':')) {
    const candidate = path.join(dir, 'chromium');
    if (dir && existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath(),
    // Nothing of Chromium's own may go out either: no updates, no sync, no
    // field trials, no safe-browsing lists.
    args: [
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-default-apps',
      '--disable-domain-reliability',
      '--disable-sync',
      '--no-first-run',
      '--no-pings',
      '--safebrowsing-disable-auto-update',
    ],
  });
}

/**
 * A new page on the served converter, with every request it makes recorded
 * in requests (the URL), and clipboard access granted.
 */
export async function openPage(browser, url, requests, viewport = { width: 1100, height: 1000 }) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: url });
  context.on('request', (request) => requests.push(request.url()));
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
  await page.goto(url);
  try {
    await page.waitForSelector('html[data-ready=true]', { timeout: 15_000 });
  } catch (error) {
    throw new Error(`the page did not start: ${errors.join('; ') || error.message}`);
  }
  page.errors = errors;
  return page;
}

// ---- The native build -----------------------------------------------------

const nativeDir = process.env.PICTOPAK_BUILD_DIR
  ? path.resolve(root, process.env.PICTOPAK_BUILD_DIR)
  : path.join(root, 'build-web/native');

function findFile(dir, name, depth = 2) {
  if (!existsSync(dir)) return null;
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if ((entry.isFile() || entry.isSymbolicLink()) && entry.name === name) return full;
    if (entry.isDirectory() && depth > 0 && !entry.name.startsWith('CMakeFiles')) {
      const found = findFile(full, name, depth - 1);
      if (found) return found;
    }
  }
  return null;
}

let native = null;

/**
 * The native library and tool: from $PICTOPAK_BUILD_DIR (the test command
 * passes its g++ build), else built here once. Gives the paths of the tool
 * and of a small program that calls the library's entry points.
 */
export function nativeBuild() {
  if (native) return native;
  if (!process.env.PICTOPAK_BUILD_DIR) {
    execFileSync('cmake', ['-S', root, '-B', nativeDir, '-G', 'Ninja', '-DPICTOPAK_BUILD_TESTS=OFF'], {
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    execFileSync('cmake', ['--build', nativeDir, '-j', '8', '--target', 'pictopak', 'pictopak_tool'], {
      stdio: ['ignore', 'ignore', 'inherit'],
    });
  }
  const library = findFile(nativeDir, 'libpictopak.so');
  const tool = findFile(nativeDir, 'pictopak');
  if (!library || !tool) throw new Error(`no libpictopak.so and pictopak tool under ${nativeDir}`);
  const codec = path.join(root, 'build-web/native_codec');
  const libraryDir = path.dirname(library);
  execFileSync('cc', [
    '-std=c99', '-O2', '-Wall', '-Werror', `-I${path.join(root, 'include')}`,
    path.join(root, 'web/tests/native_codec.c'), `-L${libraryDir}`, '-lpictopak',
    `-Wl,-rpath,${libraryDir}`, '-o', codec,
  ]);
  native = { tool, codec };
  return native;
}

/** The native library's { text, status } for pack or unpack of text. */
export function nativeCodec(command, text) {
  const run = spawnSync(nativeBuild().codec, [command], { input: Buffer.from(text, 'utf8') });
  if (run.status !== 0) throw new Error(`native_codec ${command} failed: ${run.stderr}`);
  const output = run.stdout.toString('utf8');
  const newline = output.indexOf('\n');
  const status = Number(output.slice(0, newline));
  return { text: status >= 0 ? output.slice(newline + 1) : null, status };
}

/** `pictopak import FILE ARGS...`: the tool's face text of a picture. */
export function nativeImport(file, args) {
  const run = spawnSync(nativeBuild().tool, ['import', file, ...args], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`pictopak import ${args.join(' ')} failed: ${run.stderr}`);
  return run.stdout;
}
