/* A host with functions of its own named like the library's stages: with
 * PICTOPAK_ENTRY_POINTS_ONLY the header declares only the entry points, the
 * status codes and the sizes, so these definitions compile beside it. */
#define PICTOPAK_ENTRY_POINTS_ONLY
#include <stdio.h>
#include <string.h>

#include "pictopak.h"

/* The host's own, with other signatures than the library's. */
static int Compress(const char* text) { return (int)strlen(text); }
static double Same(double a, double b) { return a == b ? 1.0 : 0.0; }
typedef struct Probability {
  double chance;
} Probability;

int main(void) {
  char buf[PICTOPAK_FACE_TEXT_SIZE];
  char face[PICTOPAK_FACE_TEXT_SIZE] = "";
  int y;
  Probability p = {0.5};
  for (y = 0; y < 48; ++y) strcat(face, "0xFFFF,0xFFFF,0xFFFF,\n");
  strcpy(buf, face);
  if (pictopak(buf) != StatusOk || strlen(buf) != 64) {
    puts("pictopak failed");
    return 1;
  }
  if (unpictopak(buf) != StatusOk || strcmp(buf, face) != 0) {
    puts("unpictopak failed");
    return 1;
  }
  return Compress("") == 0 && Same(p.chance, 0.5) == 1.0 && PICTOPAK_PACKED_MAX == 625 ? 0 : 1;
}
