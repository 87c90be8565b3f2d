/*
 * pictopak: packs a 48x48 one-bit picture of a face into a short run of
 * printable characters, and unpacks it again, bit-exactly.
 *
 * The library keeps all of its working state in process-wide static storage:
 * it allocates nothing, starts no threads and takes no locks. Calls into it
 * must therefore not overlap, from two threads or otherwise. No function
 * checks its arguments; every precondition below is the caller's duty.
 *
 * A host normally needs only the two entry points, pictopak() and
 * unpictopak(). The other 22 functions are the stages those two run, exported
 * so that hosts and tests can drive them one by one. A stage called on its own
 * that meets a failure (too few digits, a full symbol stack, a number past 576
 * base-256 digits) stops where it is and returns normally; the state stays as
 * it was at that moment, and the big number is then unspecified until the
 * next BigClear.
 *
 * A host with functions of its own named like the stages (Compress, Same,
 * BigAdd, ...) defines PICTOPAK_ENTRY_POINTS_ONLY before including this
 * header: it then declares only pictopak(), unpictopak(), the status codes
 * and the size constants.
 */
#ifndef PICTOPAK_H
#define PICTOPAK_H

#include <stdint.h>

/* The one source of the library's version. */
#define PICTOPAK_VERSION_MAJOR 1
#define PICTOPAK_VERSION_MINOR 0
#define PICTOPAK_VERSION_PATCH 0
#define PICTOPAK_VERSION_STRING "1.0.0"
#define PICTOPAK_VERSION_NUMBER \
  (PICTOPAK_VERSION_MAJOR * 10000 + PICTOPAK_VERSION_MINOR * 100 + PICTOPAK_VERSION_PATCH)

/* Marks the exported functions. Define it before including this header to
 * override, for instance as empty for a static build. */
#ifndef PICTOPAK_API
#if defined(__GNUC__) || defined(__clang__)
#define PICTOPAK_API __attribute__((visibility("default")))
#else
#define PICTOPAK_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results of pictopak() and unpictopak(). The values are fixed. */
enum PictopakStatus {
  StatusOk = 0, /* done */
  StatusExcessDigits =
      1, /* warning: face text had more than 576 digits; the first 576 were packed */
  StatusMissingDigits =
      -1,             /* face text had fewer than 576 hexadecimal digits; nothing was packed */
  StatusOverflow = -2 /* packed text, or a direct big-number call, exceeded 576 base-256 digits */
};

#ifndef PICTOPAK_ENTRY_POINTS_ONLY
/* A symbol's share of the 256 values of one base-256 digit. The symbol owns
 * the values offset to offset + range - 1. A group is a run of records whose
 * intervals together cover 0 to 255 exactly once. */
typedef struct Probability {
  uint16_t range;
  uint16_t offset;
} Probability;
#endif

/* Sizes the caller's buffers must have. */
enum PictopakSizes {
  PICTOPAK_PACKED_MAX = 625,     /* longest packed text with its NUL */
  PICTOPAK_FACE_TEXT_SIZE = 1057 /* canonical face text with its NUL */
};

/* ---- Entry points ------------------------------------------------------ */

/* Packs a face. buf holds a NUL-terminated face text: 576 hexadecimal digits,
 * four pixels each, row-major; other characters are skipped, and an "x" or
 * "X" drops a zero digit just before it (so "0xABCD," reads as ABCD).
 * buf must be writable and at least 625 bytes long (and hold the text).
 * On StatusOk or StatusExcessDigits, buf starts with the packed text and its
 * NUL (at most 625 bytes). On StatusMissingDigits no text is written, and the
 * leading bytes of buf hold the values (0 to 15) of the digits accepted.
 * Returns StatusOk, StatusExcessDigits or StatusMissingDigits. */
PICTOPAK_API int32_t pictopak(char* buf);

/* Unpacks a face. buf holds a NUL-terminated packed text; characters other
 * than "!" to "~" are skipped. buf must be at least 1057 bytes long (and hold
 * the text). On StatusOk, buf holds the canonical face text: 48 lines of
 * "0xHHHH,0xHHHH,0xHHHH," and a newline, 1056 characters and the NUL.
 * On StatusOverflow (the number needs more than 576 base-256 digits), buf is
 * unchanged. Returns StatusOk or StatusOverflow. */
PICTOPAK_API int32_t unpictopak(char* buf);

/* The symbol stack is the one state that a call does not reset: pictopak()
 * codes whatever symbols are on it, so symbols left there by direct RevPush
 * calls are coded into the next packed text, beneath the face's own, and the
 * call still returns StatusOk (the text then does not unpack to the face).
 * A stack filled by direct RevPush calls makes every later pictopak() return
 * StatusOverflow, until the library is loaded anew. Hosts that use only the
 * entry points never meet either. */

#ifndef PICTOPAK_ENTRY_POINTS_ONLY

/* ---- Face text --------------------------------------------------------- */

/* Reads a NUL-terminated, writable face text into the picture grid. The
 * leading bytes of buf are overwritten with the accepted digit values. With
 * fewer than 576 digits the grid is left as it was. */
PICTOPAK_API void ReadFace(char* buf);

/* Writes the picture grid as canonical face text: exactly 1057 bytes, which
 * buf must have room for. */
PICTOPAK_API void WriteFace(char* buf);

/* ---- Prediction -------------------------------------------------------- */

/* Replaces the picture grid by its prediction-transformed form. */
PICTOPAK_API void GenFace(void);

/* Undoes GenFace in place. */
PICTOPAK_API void UnGenFace(void);

/* ---- Whole-face coding ------------------------------------------------- */

/* Codes the (transformed) picture grid and writes the packed text over buf,
 * which must have room for 625 bytes. */
PICTOPAK_API void CompAll(char* buf);

/* Reads the NUL-terminated packed text in buf, clears the picture grid and
 * decodes the transformed picture into it. buf is only read. If the number
 * overflows, the grid is left as it was. */
PICTOPAK_API void UnCompAll(const char* buf);

/* ---- Block coding -----------------------------------------------------
 * A block is given by a pointer to its top-left cell in a grid of one-byte
 * cells whose rows lie 48 cells apart; the whole block must lie inside the
 * caller's grid. For all but Same and AllWhite, width and height are 16, 8,
 * 4 or 2, and level is 0, 1, 2 or 3 to match. Pixels are 0 or 1. */

/* Pushes the symbols of the block onto the symbol stack. */
PICTOPAK_API void Compress(const uint8_t* block, int32_t width, int32_t height, int32_t level);

/* Decodes a block from the big number, setting pixels (never clearing any). */
PICTOPAK_API void UnCompress(uint8_t* block, int32_t width, int32_t height, int32_t level);

/* 1 if every pixel of the block is clear, else 0. Any width and height >= 1. */
PICTOPAK_API int32_t AllWhite(const uint8_t* block, int32_t width, int32_t height);

/* 1 if every 2x2 cell of the block holds a set pixel, else 0. */
PICTOPAK_API int32_t AllBlack(const uint8_t* block, int32_t width, int32_t height);

/* 1 if every pixel of the block equals its top-left pixel, else 0. Any width
 * and height >= 1. */
PICTOPAK_API int32_t Same(const uint8_t* block, int32_t width, int32_t height);

/* Pushes the 2x2 patterns of the block's cells in Z order. */
PICTOPAK_API void PushGreys(const uint8_t* block, int32_t width, int32_t height);

/* Pops the 2x2 patterns of the block's cells in Z order, setting pixels. */
PICTOPAK_API void PopGreys(uint8_t* block, int32_t width, int32_t height);

/* ---- Symbol coding ----------------------------------------------------
 * The stack holds at most 4607 symbols. symbol points to a record that stays
 * valid until it is coded; group points to the first record of a group that
 * covers 0 to 255. */

/* Stacks a symbol for the next CompAll, and so for the next pictopak(): a
 * symbol stacked here and not coded by a CompAll of one's own is coded into
 * the next packed text, which is then not the face's (see the entry points).
 * On a full stack (4607 symbols) it raises StatusOverflow and stores nothing;
 * the stack stays full, and every later pictopak() then returns
 * StatusOverflow, since nothing but CompAll empties the stack. */
PICTOPAK_API void RevPush(const Probability* symbol);

/* Codes one symbol into the big number. */
PICTOPAK_API void BigPush(const Probability* symbol);

/* Decodes one symbol of the group from the big number; returns its index
 * within the group. */
PICTOPAK_API int32_t BigPop(const Probability* group);

/* ---- Big number -------------------------------------------------------
 * One unsigned integer of up to 576 base-256 digits. Operands use only their
 * low 8 bits; for BigMul and BigDiv, low bits 0 stand for 256. */

/* Sets the number to zero. */
PICTOPAK_API void BigClear(void);

/* Adds value mod 256. */
PICTOPAK_API void BigAdd(uint16_t value);

/* Multiplies by value mod 256 (0 meaning 256). */
PICTOPAK_API void BigMul(uint16_t value);

/* Divides by divisor mod 256 (0 meaning 256) and stores the remainder
 * through remainder, which must point to writable storage. */
PICTOPAK_API void BigDiv(uint16_t divisor, uint16_t* remainder);

/* ---- Radix-94 text ----------------------------------------------------- */

/* Multiplies the digits of the NUL-terminated text in buf onto the number,
 * skipping every character that is not "!" to "~". buf is only read. */
PICTOPAK_API void BigRead(const char* buf);

/* Writes the number as packed text over buf and leaves it zero. A number of
 * D digits in L lines takes D + 2L + 1 bytes: 625 at most for a face, 725 for
 * the largest number. */
PICTOPAK_API void BigWrite(char* buf);

#endif /* PICTOPAK_ENTRY_POINTS_ONLY */

#ifdef __cplusplus
}
#endif

#endif /* PICTOPAK_H */
