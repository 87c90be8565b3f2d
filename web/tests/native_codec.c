/* The native library's answer for one text, for the browser tests to compare
 * the page with:
 *   native_codec pack|unpack < TEXT   prints the status on one line, then
 *                                     the text the call left in its buffer
 *                                     (nothing when it failed)
 *   native_codec untransform < FACE   prints the face whose transformed
 *                                     picture is FACE (ReadFace, UnGenFace,
 *                                     WriteFace), to build faces of a chosen
 *                                     transform, such as the longest ones
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pictopak.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: native_codec pack|unpack|untransform < TEXT\n", stderr);
    return 2;
  }
  size_t size = 0, capacity = 4096;
  char* buf = malloc(capacity);
  size_t got;
  while (buf && (got = fread(buf + size, 1, capacity - size - 1, stdin)) > 0) {
    size += got;
    if (capacity - size < 2) buf = realloc(buf, capacity *= 2);
  }
  if (!buf) return 1;
  if (capacity < size + PICTOPAK_FACE_TEXT_SIZE) buf = realloc(buf, size + PICTOPAK_FACE_TEXT_SIZE);
  if (!buf) return 1;
  buf[size] = '\0';

  int32_t status = 0;
  if (strcmp(argv[1], "pack") == 0) {
    status = pictopak(buf);
  } else if (strcmp(argv[1], "unpack") == 0) {
    status = unpictopak(buf);
  } else if (strcmp(argv[1], "untransform") == 0) {
    ReadFace(buf);
    UnGenFace();
    WriteFace(buf);
  } else {
    fprintf(stderr, "native_codec: unknown command %s\n", argv[1]);
    return 2;
  }
  printf("%d\n", (int)status);
  if (status >= 0) fputs(buf, stdout);
  free(buf);
  return 0;
}
