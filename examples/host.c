/*
 * A small host program in C: loads the pictopak shared library at run time,
 * as a mail reader or a script binding would, and calls its two entry points
 * by name. It packs a face text, prints the packed text, unpacks it again and
 * prints the picture as text art. It fails if the picture does not come back
 * exactly as it was read.
 */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "pictopak.h"

enum { FaceSide = 48, FaceDigits = 576, FaceTextLength = 1056, ExitBadInput = 1, ExitUsage = 2 };

static const char LibraryName[] = "libpictopak.so.1";

static const char Usage[] =
    "Usage: pictopak_host [--library PATH] [-o FILE] [FILE | -]\n"
    "\n"
    "Packs the face text in FILE (or standard input), prints the packed text,\n"
    "unpacks it and prints the picture: '#' for a set pixel, '.' for a clear one.\n"
    "Exits with 1 if the unpacked picture differs from the one read.\n"
    "\n"
    "  --library PATH  the shared library to load; by default libpictopak.so.1\n"
    "                  next to this program, or else from the library path\n"
    "  -o FILE         write to FILE instead of standard output\n"
    "  --help          show this text\n";

typedef int32_t (*EntryPoint)(char* buf);

struct Options {
  const char* library;
  const char* input;
  const char* output;
};

static void Fail(const char* what, const char* detail) {
  fprintf(stderr, "pictopak_host: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
}

static int UsageError(const char* what, const char* detail) {
  Fail(what, detail);
  fputs("Try 'pictopak_host --help'.\n", stderr);
  return ExitUsage;
}

/* Returns -1 when the options are good, otherwise the exit code. */
static int ParseOptions(int argc, char** argv, struct Options* options) {
  int i;
  int positional = 0;
  for (i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      fputs(Usage, stdout);
      return 0;
    } else if (strcmp(arg, "--library") == 0 || strcmp(arg, "-o") == 0) {
      if (i + 1 == argc) return UsageError("missing value after", arg);
      if (arg[1] == 'o') {
        options->output = argv[++i];
      } else {
        options->library = argv[++i];
      }
    } else if (strncmp(arg, "--library=", 10) == 0) {
      options->library = arg + 10;
    } else if (arg[0] == '-' && arg[1] != '\0') {
      return UsageError("unknown option", arg);
    } else if (positional++ > 0) {
      return UsageError("more than one input file", arg);
    } else {
      options->input = arg;
    }
  }
  return -1;
}

/* The library next to this program, if there is one there; otherwise its
 * bare name, which the dynamic loader looks up on the library path. */
static void LibraryNextToProgram(const char* argv0, char* path, size_t size) {
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  char* slash;
  if (length > 0) {
    self[length] = '\0';
  } else {
    snprintf(self, sizeof self, "%s", argv0);
  }
  slash = strrchr(self, '/');
  if (slash != NULL) {
    *slash = '\0';
    const int written = snprintf(path, size, "%s/%s", self, LibraryName);
    if (written > 0 && (size_t)written < size && access(path, F_OK) == 0) return;
  }
  snprintf(path, size, "%s", LibraryName);
}

static int LoadEntryPoint(void* library, const char* name, EntryPoint* entry) {
  void* symbol = dlsym(library, name);
  if (symbol == NULL) return 0;
  /* ISO C has no cast from an object pointer to a function pointer; POSIX
   * guarantees that the two have the same representation. */
  memcpy(entry, &symbol, sizeof *entry);
  return 1;
}

/* Reads a whole stream into a NUL-terminated buffer with room for at least
 * minimum bytes, zero-filled past the text; returns NULL when it cannot. */
static char* ReadAll(FILE* in, size_t minimum) {
  size_t capacity = minimum + 1;
  size_t used = 0;
  char* text = malloc(capacity);
  while (text != NULL) {
    size_t got;
    if (used + 1 == capacity) {
      char* bigger = realloc(text, 2 * capacity);
      if (bigger == NULL) break;
      text = bigger;
      capacity *= 2;
    }
    got = fread(text + used, 1, capacity - used - 1, in);
    used += got;
    if (got == 0) {
      if (ferror(in)) break;
      memset(text + used, 0, capacity - used);
      return text;
    }
  }
  free(text);
  return NULL;
}

static int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

/* The picture of a face text, read as the library reads it: hexadecimal
 * digits four pixels each, where an "x" drops a zero digit just before it
 * (the "0" of "0x"), and everything else is skipped. Returns the number of
 * digits found, at most 576. */
static int ReadPicture(const char* text, unsigned char pixels[FaceSide * FaceSide]) {
  int digits[FaceDigits];
  int count = 0;
  int p;
  for (; *text != '\0'; ++text) {
    const int value = HexValue((unsigned char)*text);
    if (value >= 0) {
      if (count == FaceDigits) break;
      digits[count++] = value;
    } else if ((*text == 'x' || *text == 'X') && count > 0 && digits[count - 1] == 0) {
      --count;
    }
  }
  for (p = 0; count == FaceDigits && p < FaceSide * FaceSide; ++p) {
    pixels[p] = (unsigned char)((digits[p / 4] >> (3 - p % 4)) & 1);
  }
  return count;
}

/* The canonical face text of a picture: 48 lines of "0xHHHH,0xHHHH,0xHHHH,". */
static void WritePicture(const unsigned char pixels[FaceSide * FaceSide],
                         char text[FaceTextLength + 1]) {
  int row;
  int group;
  char* out = text;
  for (row = 0; row < FaceSide; ++row) {
    for (group = 0; group < 3; ++group) {
      unsigned value = 0;
      int x;
      for (x = 0; x < 16; ++x) value = 2 * value + pixels[row * FaceSide + 16 * group + x];
      out += sprintf(out, "0x%04X,", value);
    }
    *out++ = '\n';
  }
  *out = '\0';
}

static void PrintArt(FILE* out, const unsigned char pixels[FaceSide * FaceSide]) {
  int y;
  int x;
  for (y = 0; y < FaceSide; ++y) {
    for (x = 0; x < FaceSide; ++x) fputc(pixels[y * FaceSide + x] ? '#' : '.', out);
    fputc('\n', out);
  }
}

static const char* InputName(const struct Options* options) {
  if (options->input == NULL || strcmp(options->input, "-") == 0) return "standard input";
  return options->input;
}

static int Run(const struct Options* options, EntryPoint pack, EntryPoint unpack, FILE* out) {
  FILE* in = stdin;
  char* buf;
  unsigned char pixels[FaceSide * FaceSide];
  unsigned char unpacked[FaceSide * FaceSide];
  char canonical[FaceTextLength + 1];
  int32_t status;
  int result = 0;

  if (options->input != NULL && strcmp(options->input, "-") != 0) {
    in = fopen(options->input, "rb");
    if (in == NULL) {
      Fail(options->input, strerror(errno));
      return ExitBadInput;
    }
  }
  buf = ReadAll(in, PICTOPAK_FACE_TEXT_SIZE);
  if (in != stdin) fclose(in);
  if (buf == NULL) {
    Fail(InputName(options), "cannot read it");
    return ExitBadInput;
  }
  if (ReadPicture(buf, pixels) < FaceDigits) {
    Fail(InputName(options), "not a face: fewer than 576 hexadecimal digits");
    free(buf);
    return ExitBadInput;
  }
  WritePicture(pixels, canonical);

  status = pack(buf);
  if (status != StatusOk && status != StatusExcessDigits) {
    Fail("pictopak failed", NULL);
    free(buf);
    return ExitBadInput;
  }
  if (status == StatusExcessDigits)
    Fail("warning: more than 576 digits; packed the first 576", NULL);
  fputs(buf, out);
  fputc('\n', out);

  status = unpack(buf);
  if (status != StatusOk || ReadPicture(buf, unpacked) != FaceDigits) {
    Fail("unpictopak failed", NULL);
    result = ExitBadInput;
  } else {
    PrintArt(out, unpacked);
    if (strcmp(buf, canonical) != 0) {
      Fail("the unpacked face differs from the face read", NULL);
      result = ExitBadInput;
    }
  }
  free(buf);
  return result;
}

int main(int argc, char** argv) {
  struct Options options = {NULL, NULL, NULL};
  char path[4096];
  void* library;
  EntryPoint pack;
  EntryPoint unpack;
  FILE* out = stdout;
  int result = ParseOptions(argc, argv, &options);
  if (result >= 0) return result;

  if (options.library != NULL) {
    snprintf(path, sizeof path, "%s", options.library);
  } else {
    LibraryNextToProgram(argv[0], path, sizeof path);
  }
  library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    Fail("cannot load the library", dlerror());
    return ExitBadInput;
  }
  if (!LoadEntryPoint(library, "pictopak", &pack) ||
      !LoadEntryPoint(library, "unpictopak", &unpack)) {
    Fail("the library lacks an entry point", dlerror());
    dlclose(library);
    return ExitBadInput;
  }
  if (options.output != NULL && strcmp(options.output, "-") != 0) {
    out = fopen(options.output, "w");
    if (out == NULL) {
      Fail(options.output, strerror(errno));
      dlclose(library);
      return ExitBadInput;
    }
  }
  result = Run(&options, pack, unpack, out);
  if (out != stdout && fclose(out) != 0) result = ExitBadInput;
  dlclose(library);
  return result;
}
