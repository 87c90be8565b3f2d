/* Packs the face text read from standard input, prints the packed text, then
 * unpacks that and prints the face text it gives back.
 *
 *   cc roundtrip.c $(pkg-config --cflags --libs pictopak) -o roundtrip
 *   ./roundtrip < face.txt
 */
#include <pictopak.h>
#include <stdio.h>

int main(void) {
  static char buf[1 << 16];
  buf[fread(buf, 1, sizeof buf - 1, stdin)] = '\0';
  if (pictopak(buf) < 0) {
    fputs("roundtrip: fewer than 576 hexadecimal digits\n", stderr);
    return 1;
  }
  fputs(buf, stdout);
  if (unpictopak(buf) != StatusOk) return 1;
  fputs(buf, stdout);
  return 0;
}
