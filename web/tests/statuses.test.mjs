// The module's names and messages for the pipeline's statuses follow the
// enum in imaging/face_pipeline.hpp: a status added there without a name and
// a message here would reach a person as "Unknown status N".
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';

import { root } from './harness.mjs';

test('every status of the pipeline has its name and a message', async () => {
  const header = await readFile(path.join(root, 'imaging/face_pipeline.hpp'), 'utf8');
  const body = /enum class Status \{([^}]*)\}/.exec(header)[1];
  const names = body
    .split('\n')
    .map((line) => line.replace(/\/\/.*/, '').trim().replace(/,$/, ''))
    .filter(Boolean);
  assert.ok(names.length > 1, 'the enum was read');
  const site = pathToFileURL(path.join(root, 'build-web/site/pictopak.mjs'));
  const ppk = await import(site.href);
  assert.deepEqual(Object.keys(ppk.PictureStatus), names);
  names.forEach((name, number) => {
    assert.equal(ppk.PictureStatus[name], number);
    assert.doesNotMatch(ppk.describePictureStatus(number), /^Unknown status/, name);
  });
});
