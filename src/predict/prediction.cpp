// The prediction transform, from row words rather than candidate by
// candidate.
//
// Plain algorithm: for each pixel in raster order, visit the 15 candidate
// neighbours (columns x - 2 to x + 2, rows y - 2 to y, the pixel and those
// after it in its row passed over, and columns outside 1 to 48 and row 0
// passed over), append a bit per candidate taken, and exclusive-or the pixel
// with the chosen table's entry at that number.
// Identity: a candidate passed over at the front only leaves a leading zero,
// and at the back a trailing one that a shift drops; so the number is the
// same bits read from words of the rows above, spread by a table, and
// narrowed by a shift at the edges (explained in full below).

#include "predict/prediction.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <utility>

#include "core/row_bits.hpp"
#include "predict/tables.hpp"

namespace ppk::core {

constinit std::array<std::uint8_t, FaceCells> SourceCopy{};

namespace {

// ---- How the context number is formed -------------------------------------
//
// The candidates of pixel (x, y) are the column numbers u = x - 2 to x + 2,
// and for each u the rows y - 2, y - 1 and, left of x, y; the first taken
// lands in the highest bit. Column numbers run 1 to 48, "column 48" of row
// v being column 0 of row v + 1, and rows from 1.
//
// So keep, for each row v from 1, a word whose bit u + 2 is cell v * 48 + u
// for u = 1 to 48 (bit 2 and below, and bit 51 and up, clear: column numbers
// 0, -1, -2 and 49 are never taken). Then the five bits from x up of the
// words of rows y - 2 and y - 1 are the candidates u = x - 2 to x + 2 of
// those rows, and two bits of row y's word the candidates x - 2 and x - 1 of
// row y, column number 0 included as a clear bit. Spreading these 12 bits to
// their places in column order gives the 12-bit context of the interior.
//
// Elsewhere the context is narrower, because candidates are passed over
// rather than taken as 0; but passed-over candidates that come first only
// leave leading zeros, and ones that come last only trailing ones, which a
// shift drops:
// - columns 0, 1 and 2 pass over leading candidates (column numbers 0 and
//   below): their context is the 12-bit number as it stands, and their
//   tables are indexed by it;
// - column 47 passes over the last two candidates (column number 49), so its
//   context is the 12-bit number shifted down by 2;
// - row 2 passes over row 0, whose candidates are spread among the others;
//   it has a 7-bit spread of rows 1 and 2 of its own, shifted down by 1 in
//   column 47;
// - row 1 takes only (x - 2, 1) and (x - 1, 1): the two bits of row 1;
// - row 0 takes nothing: its context is 0, and entry 0 of every table of
//   row 0 is 0, so row 0 never changes.

// Bit positions, in the 12-bit context, of candidates u = x - 2 + i of rows
// y - 2 and y - 1 (i = 0 to 4) and of row y (i = 0, 1).
constexpr std::array<int, 5> TwoAbove{11, 8, 5, 3, 1};
constexpr std::array<int, 5> OneAbove{10, 7, 4, 2, 0};
constexpr std::array<int, 2> SameRow{9, 6};
// In row 2: rows 1 (i = 0 to 4) and 2 (i = 0, 1).
constexpr std::array<int, 5> Row2Above{6, 4, 2, 1, 0};
constexpr std::array<int, 2> Row2Same{5, 3};

template <std::size_t N>
consteval std::array<std::uint16_t, 1024> SpreadPair(const std::array<int, N>& low,
                                                     const std::array<int, N>& high) {
  std::array<std::uint16_t, 1024> table{};
  for (int bits = 0; bits < 1024; ++bits) {
    int k = 0;
    for (std::size_t i = 0; i < N; ++i) {
      if ((bits >> i) & 1) k |= 1 << high[i];
      if ((bits >> (i + 5)) & 1) k |= 1 << low[i];
    }
    table[static_cast<std::size_t>(bits)] = static_cast<std::uint16_t>(k);
  }
  return table;
}

// Indexed by the five bits of row y - 2 and, above them, the five of y - 1.
constexpr auto SpreadAbove = SpreadPair(OneAbove, TwoAbove);

consteval std::array<std::uint16_t, 32> SpreadRow2Above() {
  std::array<std::uint16_t, 32> table{};
  for (int bits = 0; bits < 32; ++bits) {
    int k = 0;
    for (int i = 0; i < 5; ++i) {
      if ((bits >> i) & 1) k |= 1 << Row2Above[static_cast<std::size_t>(i)];
    }
    table[static_cast<std::size_t>(bits)] = static_cast<std::uint16_t>(k);
  }
  return table;
}
constexpr auto SpreadRow2 = SpreadRow2Above();

// The current row's two bits (x - 2 in bit 0), placed.
constexpr int SpreadSame(int bits) noexcept {
  return ((bits & 1) << SameRow[0]) | ((bits >> 1) << SameRow[1]);
}
constexpr int SpreadRow2Same(int bits) noexcept {
  return ((bits & 1) << Row2Same[0]) | ((bits >> 1) << Row2Same[1]);
}

static_assert(PredictMain[0] == 0 && PredictCol1[0] == 0 && PredictCol2[0] == 0 &&
              PredictCol47[0] == 0);

// The word of row v: bit u + 2 for column number u = 1 to 47, and, if asked
// for, 48.
std::uint64_t RowWord(const std::uint8_t* source, int v, bool withNext) noexcept {
  const std::uint64_t row = RowBits<FaceSide / 8>(source + v * FaceSide);
  const std::uint64_t next = withNext && source[(v + 1) * FaceSide] != 0 ? 1 : 0;
  return ((row & ~std::uint64_t{1}) << 2) | (next << (FaceSide + 2));
}

// The own-row candidates c (x - 2 in bit 0) of a pixel in row Row, placed.
template <int Row>
constexpr int OwnRowBits(int c) noexcept {
  if constexpr (Row == 1) {
    return ((c & 1) << 1) | (c >> 1);
  } else if constexpr (Row == 2) {
    return SpreadRow2Same(c);
  } else {
    return SpreadSame(c);
  }
}

// Per kind of row and column, the four predictions of every context that
// the rows above can give: entry i of a guess table holds in bit c the
// prediction for the above-candidates i (row y - 2's window in bits 0 to 4
// and row y - 1's in bits 5 to 9; in row 2 row 1's alone) and own-row
// candidates c. A pixel then takes one lookup, off the chain that runs
// through its row, and the chain only picks bit c.
// Contexts past the end of a table cannot occur in its columns (their
// leading candidates are column numbers 0 and below, always clear); their
// guesses are left 0.
template <int Row, std::size_t Entries>
consteval std::array<std::uint8_t, Entries> Guesses(std::span<const std::uint8_t> table,
                                                    int shift) {
  std::array<std::uint8_t, Entries> guesses{};
  for (std::size_t i = 0; i < Entries; ++i) {
    int above = 0;
    if constexpr (Row == 2) above = SpreadRow2[i];
    if constexpr (Row == 3) above = SpreadAbove[i];
    int g = 0;
    for (int c = 0; c < 4; ++c) {
      const auto k = static_cast<std::size_t>((above | OwnRowBits<Row>(c)) >> shift);
      if (k < table.size()) g |= table[k] << c;
    }
    guesses[i] = static_cast<std::uint8_t>(g);
  }
  return guesses;
}

// Row 1 takes nothing from above; row 2 five candidates of row 1; the rest
// five of each of the two rows above.
template <int Row>
inline constexpr std::size_t AboveEntries = Row == 1   ? 1
                                            : Row == 2 ? 32
                                                       : 1024;

template <int Row>
struct GuessTables {
  static constexpr std::size_t Entries = AboveEntries<Row>;
  static constexpr std::span<const std::uint8_t> Pick(std::span<const std::uint8_t> row1,
                                                      std::span<const std::uint8_t> row2,
                                                      std::span<const std::uint8_t> other) {
    return Row == 1 ? row1 : Row == 2 ? row2 : other;
  }
  static constexpr auto Col1 =
      Guesses<Row, Entries>(Pick(std::span<const std::uint8_t>(PredictCol1Row1),
                                 std::span<const std::uint8_t>(PredictCol1Row2),
                                 std::span<const std::uint8_t>(PredictCol1)),
                            0);
  static constexpr auto Col2 =
      Guesses<Row, Entries>(Pick(std::span<const std::uint8_t>(PredictCol2Row1),
                                 std::span<const std::uint8_t>(PredictCol2Row2),
                                 std::span<const std::uint8_t>(PredictCol2)),
                            0);
  static constexpr auto Col47 =
      Guesses<Row, Entries>(Pick(std::span<const std::uint8_t>(PredictCol47Row1),
                                 std::span<const std::uint8_t>(PredictCol47Row2),
                                 std::span<const std::uint8_t>(PredictCol47)),
                            Row == 1   ? 0
                            : Row == 2 ? 1
                                       : 2);
  static constexpr auto Other =
      Guesses<Row, Entries>(Pick(std::span<const std::uint8_t>(PredictMainRow1),
                                 std::span<const std::uint8_t>(PredictMainRow2),
                                 std::span<const std::uint8_t>(PredictMain)),
                            0);
  // The table of each column.
  static constexpr std::array<const std::uint8_t*, FaceSide> ByColumn = [] {
    std::array<const std::uint8_t*, FaceSide> tables{};
    for (int x = 0; x < FaceSide; ++x) {
      tables[static_cast<std::size_t>(x)] = x == 1    ? Col1.data()
                                            : x == 2  ? Col2.data()
                                            : x == 47 ? Col47.data()
                                                      : Other.data();
    }
    return tables;
  }();
};

// The above-candidates of pixel x, as a guess table's index.
template <int Row>
std::size_t AboveIndex(int x, std::uint64_t above2, std::uint64_t above1) noexcept {
  if constexpr (Row == 1) {
    return 0;
  } else if constexpr (Row == 2) {
    return (above1 >> x) & 31;
  } else {
    return ((above2 >> x) & 31) | (((above1 >> x) & 31) << 5);
  }
}

template <int Row>
int Guess(int x, std::uint64_t above2, std::uint64_t above1) noexcept {
  return GuessTables<Row>::ByColumn[static_cast<std::size_t>(x)]
                                   [AboveIndex<Row>(x, above2, above1)];
}

// For each value c of a pixel's two candidates, in bits 2c and 2c + 1,
// the next pixel's: c >> 1, and above it bit c of the index (whether the
// pixel comes out set).
constexpr std::array<std::uint8_t, 16> NextLeft = [] {
  std::array<std::uint8_t, 16> next{};
  for (int set = 0; set < 16; ++set) {
    int t = 0;
    for (int c = 0; c < 4; ++c) t |= ((c >> 1) | (((set >> c) & 1) << 1)) << (2 * c);
    next[static_cast<std::size_t>(set)] = static_cast<std::uint8_t>(t);
  }
  return next;
}();

// ---- Two pixels per step, in rows 3 to 47 --------------------------------
//
// Plain form: pixel x of an interior column (3 to 46) takes entry
// Other[above(x)] >> c of its guess table, where above(x) is the ten bits of
// columns x - 2 to x + 2 of the two row words above and c the two own-row
// candidates. Pixels x and x + 1 together see six columns of the rows above;
// with those twelve bits interleaved (bit 2j of row y - 2, bit 2j + 1 of row
// y - 1, for column x - 2 + j), one lookup gives both guess nibbles: entry i
// of PairGuesses holds Other[above(x)] in its low nibble and
// Other[above(x + 1)] in its high one, so each is the same guess the plain
// form looks up on its own.

// Bits 0 to 31 of a and b, interleaved: bit i of a in bit 2i, of b in 2i + 1.
constexpr std::array<std::uint16_t, 256> SpreadEven = [] {
  std::array<std::uint16_t, 256> spread{};
  for (int b = 0; b < 256; ++b) {
    int s = 0;
    for (int i = 0; i < 8; ++i) s |= ((b >> i) & 1) << (2 * i);
    spread[static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(s);
  }
  return spread;
}();

std::uint64_t Interleave(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t out = 0;
  for (int k = 0; k < 4; ++k) {
    const std::uint64_t pair = SpreadEven[(a >> (8 * k)) & 255] |
                               static_cast<std::uint64_t>(SpreadEven[(b >> (8 * k)) & 255]) << 1;
    out |= pair << (16 * k);
  }
  return out;
}

// The ten above-candidates of a pixel as the guess tables index them, from
// the six interleaved columns of a pair (shift 0 for the first pixel, 1 for
// the second).
constexpr std::size_t AboveOfPair(std::size_t interleaved, int shift) {
  std::size_t above2 = 0, above1 = 0;
  for (int j = 0; j < 5; ++j) {
    above2 |= ((interleaved >> (2 * (j + shift))) & 1) << j;
    above1 |= ((interleaved >> (2 * (j + shift) + 1)) & 1) << j;
  }
  return above2 | (above1 << 5);
}

constexpr std::array<std::uint8_t, 4096> PairGuesses = [] {
  std::array<std::uint8_t, 4096> pair{};
  const auto& other = GuessTables<3>::Other;
  for (std::size_t i = 0; i < pair.size(); ++i) {
    pair[i] = static_cast<std::uint8_t>(other[AboveOfPair(i, 0)] | (other[AboveOfPair(i, 1)] << 4));
  }
  return pair;
}();

// GenFace: the two predictions of a pair, entry 8g + c from its guesses g
// (as above) and its own-row candidates c (columns x - 2, x - 1 and x in
// bits 0 to 2):
// pixel x takes bit c & 3 of the low nibble, pixel x + 1 bit c >> 1 of the
// high one.
constexpr std::array<std::uint8_t, 2048> PairPredictions = [] {
  std::array<std::uint8_t, 2048> predictions{};
  for (int i = 0; i < 2048; ++i) {
    const int g = i >> 3, c = i & 7;
    predictions[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(((g >> (c & 3)) & 1) | (((g >> (4 + (c >> 1))) & 1) << 1));
  }
  return predictions;
}();

// UnGenFace: from the restored-value nibbles of a pair (bit c of the low
// nibble: pixel x comes out set when its own-row candidates are c; the high
// nibble likewise for x + 1), where each value of the chain's two candidates
// leads in two pixels: bits 2c and 2c + 1 hold the restored x and x + 1,
// which are the next pair's candidates. This is the single step of NextLeft
// taken twice: x's candidates c give x's value r, and x + 1's candidates are
// (c >> 1) | (r << 1).
constexpr std::array<std::uint8_t, 256> PairNext = [] {
  std::array<std::uint8_t, 256> next{};
  for (int set = 0; set < 256; ++set) {
    int t = 0;
    for (int c = 0; c < 4; ++c) {
      const int first = (set >> c) & 1;
      const int second = (set >> (4 + ((c >> 1) | (first << 1)))) & 1;
      t |= (first | (second << 1)) << (2 * c);
    }
    next[static_cast<std::size_t>(set)] = static_cast<std::uint8_t>(t);
  }
  return next;
}();

// Where a pair's cells are set, as a mask of restored-value nibbles: a set
// cell comes out set exactly for the guesses it differs from.
constexpr std::array<std::uint8_t, 4> PairCellMask{0x00, 0x0F, 0xF0, 0xFF};

// PairNext of a pair's restored-value nibbles, taken from its guesses (low
// byte of the index) and its two cells (above them) at once, with each
// result scaled by four into a field of four bits: field c, at bit 4c,
// holds 4 * PairNext's entry c. The chain through a row then carries four
// times the candidates, and one shift and one mask take each step.
constexpr std::array<std::uint16_t, 1024> PairSteps = [] {
  std::array<std::uint16_t, 1024> steps{};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const int next = PairNext[(i & 255) ^ PairCellMask[i >> 8]];
    int fields = 0;
    for (int c = 0; c < 4; ++c) fields |= ((next >> (2 * c)) & 3) << (4 * c + 2);
    steps[i] = static_cast<std::uint16_t>(fields);
  }
  return steps;
}();

// Columns 1 and 2 as one pair, with their own tables: their candidates in
// the rows above are the column numbers -1 to 4, of which -1 and 0 are
// never taken (always clear in a row word), so the interleaved bits of
// columns 1 to 4 (bits 6 to 13 of the low interleaved word) are all that
// select the guesses. Entry i holds Col1's guesses for pixel 1 in the low
// nibble and Col2's for pixel 2 in the high one, laid out as PairGuesses
// lays out an interior pair's, so that PairSteps takes them the same way.
constexpr std::array<std::uint8_t, 256> EdgePairGuesses = [] {
  std::array<std::uint8_t, 256> pair{};
  const auto& col1 = GuessTables<3>::Col1;
  const auto& col2 = GuessTables<3>::Col2;
  for (std::size_t i = 0; i < pair.size(); ++i) {
    // Columns -1 and 0 are the pair's first two of six: i's bits come after.
    const std::size_t interleaved = i << 4;
    pair[i] = static_cast<std::uint8_t>(col1[AboveOfPair(interleaved, 0)] |
                                        (col2[AboveOfPair(interleaved, 1)] << 4));
  }
  return pair;
}();

// XORs bit x of bits into cell x of the row, eight cells at a time.
void XorRowBits(std::uint8_t* row, std::uint64_t bits) noexcept {
  for (int j = 0; j < FaceSide / 8; ++j) {
    std::uint64_t cells = 0, flips = 0;
    std::memcpy(&cells, row + 8 * j, 8);
    std::memcpy(&flips, BitCells[(bits >> (8 * j)) & 255].data(), 8);
    cells ^= flips;
    std::memcpy(row + 8 * j, &cells, 8);
  }
}

// The twelve interleaved above-candidates of the pair at x (odd, 3 to 45),
// from the interleaved words of row-word bits 0 to 31 (low) and 24 to 55
// (high).
template <int X>
std::size_t PairIndex(std::uint64_t low, std::uint64_t high) noexcept {
  if constexpr (X + 5 < 32) {
    return (low >> (2 * X)) & 4095;
  } else {
    return (high >> (2 * (X - 24))) & 4095;
  }
}

// The interleaved words of a row word w's own bits alone: bits 0 to 31 and
// 24 to 55 spread to the even bits, Interleave(w, 0) and Interleave(w >> 24,
// 0). Interleave(a, b) is the spread of a or'ed with that of b moved up one
// bit, so a row's spread, made when it is the row above, serves again when
// it is two rows above.
struct RowSpread {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

RowSpread SpreadOf(std::uint64_t w) noexcept { return {Interleave(w, 0), Interleave(w >> 24, 0)}; }

// GenFace's predictions of pixels 0, 1 and 2 of a row y >= 3 in bits 0 to 2,
// by their candidates, which are all in columns 1 to 4: those of rows y - 2
// and y - 1 as they lie interleaved (index bits 0 to 7, row-word bits 3 to
// 6), and column 1 of row y (bit 8), pixel 2's one candidate in its row.
// Each entry is Guess<3>'s for its pixel, as the pixel-by-pixel form looks
// it up.
constexpr std::array<std::uint8_t, 512> FrontPredictions = [] {
  std::array<std::uint8_t, 512> predictions{};
  for (std::size_t i = 0; i < predictions.size(); ++i) {
    std::uint64_t above2 = 0, above1 = 0;
    for (int j = 0; j < 4; ++j) {
      above2 |= static_cast<std::uint64_t>((i >> (2 * j)) & 1) << (3 + j);
      above1 |= static_cast<std::uint64_t>((i >> (2 * j + 1)) & 1) << (3 + j);
    }
    const std::uint64_t own = static_cast<std::uint64_t>((i >> 8) & 1) << 3;
    int p = 0;
    for (int x = 0; x < 3; ++x) {
      const auto above =
          static_cast<std::size_t>(((above2 >> x) & 31) | (((above1 >> x) & 31) << 5));
      const int guess = GuessTables<3>::ByColumn[static_cast<std::size_t>(x)][above];
      p |= ((guess >> ((own >> x) & 3)) & 1) << x;
    }
    predictions[i] = static_cast<std::uint8_t>(p);
  }
  return predictions;
}();

// Row 1 takes only its own candidates (x - 2 and x - 1): its guesses are
// one nibble per column, the same for every picture, and the prediction of
// pixel x is bit c of it, c its candidates. Plane c holds bit c of every
// column's nibble, so the row's predictions are plane c where the
// candidates are c, for the four values of c at once.
constexpr std::array<std::uint64_t, 4> Row1Planes = [] {
  std::array<std::uint64_t, 4> planes{};
  for (int x = 0; x < FaceSide; ++x) {
    const int guess = GuessTables<1>::ByColumn[static_cast<std::size_t>(x)][0];
    for (int c = 0; c < 4; ++c) {
      planes[static_cast<std::size_t>(c)] |= static_cast<std::uint64_t>((guess >> c) & 1) << x;
    }
  }
  return planes;
}();

// The predictions of row 1 of GenFace, own its row word (bit x of own is
// the candidate x - 2, bit x of own >> 1 the candidate x - 1).
std::uint64_t TransformRow1(std::uint64_t own) noexcept {
  const std::uint64_t first = own, second = own >> 1;
  const std::uint64_t predictions =
      (Row1Planes[0] & ~first & ~second) | (Row1Planes[1] & first & ~second) |
      (Row1Planes[2] & ~first & second) | (Row1Planes[3] & first & second);
  return predictions & ((std::uint64_t{1} << FaceSide) - 1);
}

// Row 2 the same way, its candidates above all in row 1: the pair at x sees
// row 1's columns x - 2 to x + 3 (bits x to x + 5 of its word), whose two
// five-bit windows index row 2's guess table. Entry i holds both guesses, as
// PairGuesses does for the rows below, so that PairPredictions picks each
// pixel's bit from it.
constexpr std::array<std::uint8_t, 64> Row2PairGuesses = [] {
  std::array<std::uint8_t, 64> pair{};
  const auto& other = GuessTables<2>::Other;
  for (std::size_t i = 0; i < pair.size(); ++i) {
    pair[i] = static_cast<std::uint8_t>(other[i & 31] | (other[i >> 1] << 4));
  }
  return pair;
}();

// The predictions of row 2 of GenFace: above1 the word of row 1, own row
// 2's.
std::uint64_t TransformRow2(std::uint64_t above1, std::uint64_t own) noexcept {
  // No candidate set: every context is 0, and entry 0 of every table is 0.
  if ((above1 | own) == 0) return 0;
  std::uint64_t predictions = 0;
  for (const int x : {0, 1, 2, 47}) {
    const auto left = static_cast<int>((own >> x) & 3);
    predictions |= static_cast<std::uint64_t>((Guess<2>(x, 0, above1) >> left) & 1) << x;
  }
  std::uint64_t bits = 0;
  [&]<int... K>(std::integer_sequence<int, K...>) {
    const auto pair = [&]<int X>() {
      const std::size_t g = Row2PairGuesses[(above1 >> X) & 63];
      const std::size_t c = (own >> X) & 7;
      bits = bits * 4 + PairPredictions[g * 8 + c];
    };
    (pair.template operator()<45 - 2 * K>(), ...);
  }
  (std::make_integer_sequence<int, 22>{});
  return predictions | (bits << 3);
}

// ---- Rows 3 to 47 of GenFace, from staged rows ----------------------------
//
// Plain form: pixels 0 to 2 of a row y >= 3 from one lookup
// (FrontPredictions), pixel 47 on its own, and each interior pair x, x + 1
// (x = 3 + 2p, p = 0 to 21) as PairPredictions[PairGuesses[i] with c],
// where i is the pair's twelve interleaved above-candidates (PairIndex) and
// c its own-row candidates x - 2 to x, bits x to x + 2 of the row's own
// word. Every one of those values depends only on the source picture, so
// they are all laid out first, row by row, and the lookups read them from
// there: from bit 3 of the row words on (column number 1, the first any
// pair reads), pair p's twelve interleaved bits are bits 4p to 4p + 11, the
// low twelve of the 16-bit load at byte p / 2 for even p and its top twelve
// for odd p; and c is byte p of a row of bytes made four pairs per lookup.
// Shifting and masking each pair's bits out of the words would take one
// more instruction per value; the loads are exact because the staged bytes
// are those bits, in little-endian order on every host.

// The interleaved above-candidates of a row y >= 3 (row y - 2 in the even
// bits, y - 1 in the odd ones) from row-word bit 3, with room for pixel
// 47's, and the own-row candidates c of its pairs, byte p for pair p (byte
// 22: pixel 47's, x - 2 to x). clear: no candidate of the row is set.
struct StagedRow {
  std::array<std::uint8_t, 16> above;
  std::array<std::uint8_t, 24> own;
  bool clear;
};

// Entry b, for nine bits b of the own word from bit 3 + 8k: bytes j = 0 to
// 3, in memory order, hold the candidates c of pair 4k + j, bits 2j to 2j +
// 2 of b.
constexpr std::array<std::array<std::uint8_t, 4>, 512> OwnTriples = [] {
  std::array<std::array<std::uint8_t, 4>, 512> triples{};
  for (std::size_t b = 0; b < triples.size(); ++b) {
    for (std::size_t j = 0; j < 4; ++j)
      triples[b][j] = static_cast<std::uint8_t>((b >> (2 * j)) & 7);
  }
  return triples;
}();

std::size_t LoadLittle16(const std::uint8_t* p) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint16_t v = 0;
    std::memcpy(&v, p, 2);
    return v;
  } else {
    return static_cast<std::size_t>(p[0] | (p[1] << 8));
  }
}

// A row word's bits from 3 on, spread to the even bits: bits 3 to 34 in
// low, 35 to 58 in high (the word has none above 50).
struct StagedSpread {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

StagedSpread SpreadFrom3(std::uint64_t w) noexcept {
  StagedSpread spread;
  for (int k = 0; k < 4; ++k) {
    spread.low |= static_cast<std::uint64_t>(SpreadEven[(w >> (3 + 8 * k)) & 255]) << (16 * k);
  }
  for (int k = 0; k < 3; ++k) {
    spread.high |= static_cast<std::uint64_t>(SpreadEven[(w >> (35 + 8 * k)) & 255]) << (16 * k);
  }
  return spread;
}

// Stages a row y >= 3 from the words of its rows above, their spreads and
// its own word.
void StageRow(std::uint64_t above2, std::uint64_t above1, const StagedSpread& spread2,
              const StagedSpread& spread1, std::uint64_t own, StagedRow& row) noexcept {
  StoreLittle64(row.above.data(), spread2.low | (spread1.low << 1));
  StoreLittle64(row.above.data() + 8, spread2.high | (spread1.high << 1));
  for (std::size_t k = 0; k < 6; ++k) {
    std::memcpy(row.own.data() + 4 * k, OwnTriples[(own >> (3 + 8 * k)) & 511].data(), 4);
  }
  row.clear = (above2 | above1 | own) == 0;
}

// The twelve interleaved above-candidates of pair p of a staged row.
template <int P>
std::size_t StagedPairIndex(const StagedRow& row) noexcept {
  const std::size_t two = LoadLittle16(row.above.data() + P / 2);
  return P % 2 == 0 ? two & 4095 : two >> 4;
}

// Pixel 47's guesses by its ten interleaved above-candidates (columns 45 to
// 49), in the low nibble, as PairPredictions takes a pair's first pixel.
constexpr std::array<std::uint8_t, 1024> Col47Guesses = [] {
  std::array<std::uint8_t, 1024> guesses{};
  for (std::size_t i = 0; i < guesses.size(); ++i) {
    guesses[i] = GuessTables<3>::Col47[AboveOfPair(i, 0)];
  }
  return guesses;
}();

// The predictions of one staged row y >= 3 of GenFace, all gathered into
// one word of bits: pixels 0 to 2 from one lookup (columns 1 to 4 of the
// rows above are the first staged byte, and pixel 2's own candidate bit 0
// of pair 0's c), then pixel 47 and the interior pairs from the last down,
// two places up for each pair before it. Pixel 47's ten candidates above
// are staged bits 88 to 97.
std::uint64_t TransformMainRow(const StagedRow& row) noexcept {
  // No candidate set: every context is 0, and entry 0 of every table is 0.
  if (row.clear) return 0;
  const std::uint64_t front = FrontPredictions[row.above[0] | ((row.own[0] & 1u) << 8)];
  const std::size_t last = Col47Guesses[LoadLittle16(row.above.data() + 11) & 1023];
  std::uint64_t bits = PairPredictions[last * 8 + row.own[22]] & 1u;
  [&]<int... K>(std::integer_sequence<int, K...>) {
    const auto pair = [&]<int P>() {
      const std::size_t g = PairGuesses[StagedPairIndex<P>(row)];
      bits = bits * 4 + PairPredictions[g * 8 + row.own[P]];
    };
    (pair.template operator()<21 - K>(), ...);
  }
  (std::make_integer_sequence<int, 22>{});
  return front | (bits << 3);
}

// One step, of the pair with guesses g and its two cells, times 256, in
// at. The chain's bits 0 and 1 are always clear, so chain * 4 + (next &
// 0xC) is (chain << 2) | (next & 0xC), in one instruction.
void TakePairStep(std::size_t g, std::size_t at, std::uint64_t& chain) noexcept {
  const unsigned last = static_cast<unsigned>(chain) & 0xC;
  const unsigned next = PairSteps[g | at] >> last;
  chain = chain * 4 + (next & 0xC);
}

// The same, of the pair with cells at bit x of cells.
void TakePairStep(std::size_t g, std::uint64_t cells, int x, std::uint64_t& chain) noexcept {
  TakePairStep(g, ((cells >> x) & 3) << 8, chain);
}

// Entry b: lane k holds bits 2k and 2k + 1 of b, times 256, as
// TakePairStep takes a pair's cells. Eight cells of a row from bit 1
// (four pairs) give the cells of their four pairs in one move, lanes in
// memory order on every host.
constexpr std::array<std::array<std::uint16_t, 4>, 256> PairCells = [] {
  std::array<std::array<std::uint16_t, 4>, 256> cells{};
  for (std::size_t b = 0; b < cells.size(); ++b) {
    for (std::size_t k = 0; k < 4; ++k)
      cells[b][k] = static_cast<std::uint16_t>(((b >> (2 * k)) & 3) << 8);
  }
  return cells;
}();

// The cells of a row's pairs 1 and 2 to 45 and 46 (bits x and x + 1 of
// cells for the pair at x, odd) as TakePairStep takes them: the pair at x
// is lane (x - 1) % 8 / 2 of the entry for the byte of cells >> 1 that
// holds it, one load per pair rather than a shift and a mask.
struct RowPairCells {
  std::uint64_t pairs;
  explicit RowPairCells(std::uint64_t cells) noexcept : pairs(cells >> 1) {}
  template <int X>
  std::size_t At() const noexcept {
    return PairCells[(pairs >> (8 * ((X - 1) / 8))) & 255][((X - 1) % 8) / 2];
  }
};

// The chain of UnGenFace through the interior pairs. chain holds, in bits 2
// and 3, the candidates of pixel X (the two pixels restored last), which
// shift the step's fields (see PairSteps), and above them the pairs restored
// before, the oldest highest: each step moves it up two bits and puts the
// pair it restores below, so that the row's restored pixels gather without
// a shift of their own per pair; PairsInPlace puts them in their columns at
// the end. No step sets any other bit.
template <int X = 3>
[[gnu::always_inline]] inline void UntransformPairs(std::uint64_t low, std::uint64_t high,
                                                    RowPairCells cells,
                                                    std::uint64_t& chain) noexcept {
  if constexpr (X <= 45) {
    TakePairStep(PairGuesses[PairIndex<X>(low, high)], cells.template At<X>(), chain);
    UntransformPairs<X + 2>(low, high, cells, chain);
  }
}

// The chain word of a row's 23 pairs, columns 1 and 2 first, in columns:
// the pair of columns 2p + 1 and 2p + 2 (p = 0 to 22) lies in its 2-bit
// field 23 - p, the lower column in the lower bit. Reversing the order of
// the word's 32 fields (field f to 31 - f, bytes, then nibbles, then pairs
// of bits) puts it in field 8 + p, bits 16 + 2p and 17 + 2p: fifteen bits
// above its columns. Fields 0 and 24 to 31 of the word are clear.
constexpr std::uint64_t PairsInPlace(std::uint64_t chain) noexcept {
  std::uint64_t v = (chain << 56) | ((chain & 0xFF00u) << 40) | ((chain & 0xFF0000u) << 24) |
                    ((chain & 0xFF000000u) << 8) | ((chain >> 8) & 0xFF000000u) |
                    ((chain >> 24) & 0xFF0000u) | ((chain >> 40) & 0xFF00u) | (chain >> 56);
  v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((v & 0x0F0F0F0F0F0F0F0Fu) << 4);
  v = ((v >> 2) & 0x3333333333333333u) | ((v & 0x3333333333333333u) << 2);
  return v >> 15;
}

// One pixel of the chain, for the edge columns.
void UntransformOne(int x, int guess, std::uint64_t cells, int& left,
                    std::uint64_t& restored) noexcept {
  const int set = guess ^ (-static_cast<int>((cells >> x) & 1) & 15);
  const int r = (set >> left) & 1;
  left = (left >> 1) | (r << 1);
  restored |= static_cast<std::uint64_t>(r) << x;
}

// The end of a row: the pairs' pixels in place, and pixel 47 after them,
// from its guesses g. Always inlined: called out of line, it takes the
// row's words through memory.
[[gnu::always_inline]] inline void FinishRowChain(std::uint64_t chain, int g, std::uint64_t cells,
                                                  std::uint64_t& restored) noexcept {
  restored |= PairsInPlace(chain);
  auto left = static_cast<int>((chain >> 2) & 3);
  UntransformOne(FaceSide - 1, g, cells, left, restored);
}

// The OR of the row's cells, eight at a time: zero for a clear row, and
// without any bit but bit 0 of each byte where every cell is 0 or 1.
std::uint64_t RowUnion(const std::uint8_t* row) noexcept {
  std::uint64_t any = 0;
  for (int j = 0; j < FaceSide / 8; ++j) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, row + 8 * j, 8);
    any |= eight;
  }
  return any;
}

// One row of UnGenFace, in place: each pixel's own-row candidates are the
// two restored just before it. The word of row y - 1 lacks its column-48 bit
// (column 0 of row y), which is final once pixel 0 is, and is added then.
template <int Row>
void UntransformRow(int y, std::uint64_t above2, std::uint64_t& above1) noexcept {
  std::uint8_t* out = FaceGrid.data() + y * FaceSide;
  // A clear row under clear rows: pixel by pixel every context is 0, so
  // every prediction is 0 and every restored cell stays 0.
  if ((above2 | above1 | RowUnion(out)) == 0) return;
  // Pixel 0 has no candidate in its own row, and is none of its row's.
  out[0] ^= static_cast<std::uint8_t>(Guess<Row>(0, above2, above1) & 1);
  if constexpr (Row >= 2) {
    above1 |= static_cast<std::uint64_t>(out[0] != 0 ? 1 : 0) << (FaceSide + 2);
  }
  // The chain through the row is the two candidates, left. From the guesses
  // and the transformed cell, off the chain, comes where each value of left
  // leads: the restored cell is set for the guesses g it differs from, so
  // for a cell of 0 the set bits of g, for 1 the clear ones, and for any
  // other byte all four; left then becomes (left >> 1) | (that bit << 1).
  int left = 0;
  for (int x = 1; x < FaceSide; ++x) {
    const int g = Guess<Row>(x, above2, above1);
    const int cell = out[x];
    // Without branches: the cells of a picture are 0 and 1 at random.
    const int set = (g ^ (-static_cast<int>(cell != 0) & 15)) | (-static_cast<int>(cell > 1) & 15);
    const int next = NextLeft[static_cast<std::size_t>(set)];
    out[x] = static_cast<std::uint8_t>(cell ^ ((g >> left) & 1));
    left = (next >> (2 * left)) & 3;
  }
}

// One row y >= 3 of UnGenFace on words of bits: cells is the transformed
// row, of 0 and 1; returns the restored row. Pixel 0 first, as it completes
// the row above's word with its column 48. spread2 is the spread of above2;
// spread1 is set to that of above1 as completed, for the next row.
// Always inlined: called out of line, it takes the spreads through memory
// and saves and restores five registers per row.
[[gnu::always_inline]] inline std::uint64_t UntransformMainBits(std::uint64_t cells,
                                                                std::uint64_t above2,
                                                                std::uint64_t& above1,
                                                                const RowSpread& spread2,
                                                                RowSpread& spread1) noexcept {
  // A clear row under two clear rows: pixel by pixel every context is 0, so
  // every prediction is 0 and every restored cell stays 0.
  if ((above2 | above1 | cells) == 0) {
    spread1 = {};
    return 0;
  }
  // The interleaved words come from the rows as they stand, and pixel 0
  // adds its bit (column 48 of the row above, bit 50 of its word, bit 53 of
  // the high interleaved word) afterwards: so they need not wait for it,
  // which only the last pair reads.
  spread1 = SpreadOf(above1);
  const std::uint64_t low = spread2.low | spread1.low << 1;
  std::uint64_t high = spread2.high | spread1.high << 1;
  std::uint64_t restored = (cells ^ static_cast<std::uint64_t>(Guess<3>(0, above2, above1))) & 1;
  above1 |= restored << (FaceSide + 2);
  spread1.high |= restored << (2 * (FaceSide + 2 - 24));
  high |= restored << (2 * (FaceSide + 2 - 24) + 1);
  // Pixels 1 and 2 as a pair; pixel 1's own-row candidates (column
  // numbers -1 and 0) are never taken, so the chain starts from 0.
  std::uint64_t chain = 0;
  const RowPairCells pairCells(cells);
  TakePairStep(EdgePairGuesses[(low >> 6) & 255], pairCells.At<1>(), chain);
  UntransformPairs(low, high, pairCells, chain);
  FinishRowChain(chain, Guess<3>(47, above2, above1), cells, restored);
  return restored;
}

std::uint64_t UntransformMainBits(std::uint64_t cells, std::uint64_t above2,
                                  std::uint64_t& above1) noexcept {
  RowSpread spread1;
  return UntransformMainBits(cells, above2, above1, SpreadOf(above2), spread1);
}

// Rows 1 and 2 by pairs as well. Their contexts take nothing from row 0:
// row 2's guesses come from the candidates of row 1 alone, so a pair's two
// guess nibbles from the six bits of row 1 from bit X, as GenFace takes them
// (Row2PairGuesses); row 1's from none, so one guess byte serves all its
// interior pairs.
template <int Row, int X = 3>
void UntransformEdgeRowPairs(std::uint64_t above1, std::uint64_t cells,
                             std::uint64_t& chain) noexcept {
  if constexpr (X <= 45) {
    const std::size_t g =
        Row == 2 ? Row2PairGuesses[(above1 >> X) & 63] : GuessTables<1>::Other[0] * 0x11u;
    TakePairStep(g, cells, X, chain);
    UntransformEdgeRowPairs<Row, X + 2>(above1, cells, chain);
  }
}

// Row 1 or 2 of UnGenFace on words of bits, as UntransformMainBits.
template <int Row>
std::uint64_t UntransformEdgeBits(std::uint64_t cells, std::uint64_t& above1) noexcept {
  if ((above1 | cells) == 0) return 0;
  std::uint64_t restored = (cells ^ static_cast<std::uint64_t>(Guess<Row>(0, 0, above1))) & 1;
  if constexpr (Row >= 2) above1 |= restored << (FaceSide + 2);
  std::uint64_t chain = 0;
  const auto edge =
      static_cast<std::size_t>(Guess<Row>(1, 0, above1) | Guess<Row>(2, 0, above1) << 4);
  TakePairStep(edge, cells, 1, chain);
  UntransformEdgeRowPairs<Row>(above1, cells, chain);
  FinishRowChain(chain, Guess<Row>(47, 0, above1), cells, restored);
  return restored;
}

// One row y >= 3 of UnGenFace. Its cells are restored from one word of
// bits, so a row holding other bytes than 0 and 1 (which only a direct call
// can hand over; any non-zero byte counts as set, and is kept but for its
// bit 0) takes the pixel-by-pixel form. Returns the row's word of bits.
std::uint64_t UntransformMainRow(int y, std::uint64_t above2, std::uint64_t& above1) noexcept {
  std::uint8_t* out = FaceGrid.data() + y * FaceSide;
  const std::uint64_t any = RowUnion(out);
  if ((above2 | above1 | any) == 0) return 0;
  if ((any & 0xFEFEFEFEFEFEFEFEu) != 0) {
    UntransformRow<3>(y, above2, above1);
    return RowBits<FaceSide / 8>(out);
  }
  const std::uint64_t restored = UntransformMainBits(RowBits<FaceSide / 8>(out), above2, above1);
  StoreRowBits<FaceSide / 8>(out, restored);
  return restored;
}

// The predictions of every pixel, row y's in predictions[y] (bit x for
// column x), from the source picture as words of bits; row 0 never changes
// (see above). Each row's word gives both its own-row word and, with the
// next row's column 0 as column 48, its word as a row above, spread once for
// the two rows below.
void TransformBits(const FaceRows& bits, FaceRows& predictions) noexcept {
  const auto own = [](std::uint64_t row) { return (row & ~std::uint64_t{1}) << 2; };
  const auto above = [own](std::uint64_t row, std::uint64_t next) {
    return own(row) | ((next & 1) << (FaceSide + 2));
  };
  predictions[0] = 0;
  predictions[1] = TransformRow1(own(bits[1]));
  std::uint64_t above1 = above(bits[1], bits[2]);
  predictions[2] = TransformRow2(above1, own(bits[2]));
  // Every row staged first, then looked up: in one pass, the compiler
  // would take the staged values out of the words it has just stored.
  std::array<StagedRow, FaceSide> staged;
  std::uint64_t above2 = 0;
  StagedSpread spread1 = SpreadFrom3(above1), spread2{};
  for (int y = 3; y < FaceSide; ++y) {
    const auto r = static_cast<std::size_t>(y);
    above2 = above1;
    spread2 = spread1;
    above1 = above(bits[r - 1], bits[r]);
    spread1 = SpreadFrom3(above1);
    StageRow(above2, above1, spread2, spread1, own(bits[r]), staged[r]);
  }
  for (int y = 3; y < FaceSide; ++y) {
    const auto r = static_cast<std::size_t>(y);
    predictions[r] = TransformMainRow(staged[r]);
  }
}

void Transform(const std::uint8_t* source) noexcept {
  FaceRows bits, predictions;
  for (int y = 0; y < FaceSide; ++y) {
    bits[static_cast<std::size_t>(y)] = RowBits<FaceSide / 8>(source + y * FaceSide);
  }
  TransformBits(bits, predictions);
  for (int y = 1; y < FaceSide; ++y) {
    const std::uint64_t flips = predictions[static_cast<std::size_t>(y)];
    if (flips != 0) XorRowBits(FaceGrid.data() + y * FaceSide, flips);
  }
}

// A picture of 0 and 1 (all the library itself ever stores) goes as words
// of bits, as unpictopak takes it. Otherwise each row's word is formed only
// once the row is final, and completed with its column-48 bit by the next
// row.
void Untransform() noexcept {
  const std::uint8_t* grid = FaceGrid.data();
  std::uint64_t any = 0;
  for (int y = 1; y < FaceSide; ++y) any |= RowUnion(grid + y * FaceSide);
  if ((any & 0xFEFEFEFEFEFEFEFEu) == 0) {
    FaceRows rows;
    for (int y = 0; y < FaceSide; ++y) {
      rows[static_cast<std::size_t>(y)] = RowBits<FaceSide / 8>(grid + y * FaceSide);
    }
    UnGenFaceRows(rows);
    for (int y = 1; y < FaceSide; ++y) {
      StoreRowBits<FaceSide / 8>(FaceGrid.data() + y * FaceSide, rows[static_cast<std::size_t>(y)]);
    }
    return;
  }
  std::uint64_t above1 = 0;
  UntransformRow<1>(1, 0, above1);
  above1 = RowWord(grid, 1, false);
  UntransformRow<2>(2, 0, above1);
  // The word of the row just restored, without its column-48 bit.
  std::uint64_t bits = RowBits<FaceSide / 8>(grid + 2 * FaceSide);
  for (int y = 3; y < FaceSide; ++y) {
    const std::uint64_t above2 = above1;
    above1 = (bits & ~std::uint64_t{1}) << 2;
    bits = UntransformMainRow(y, above2, above1);
  }
}

}  // namespace

// The same context numbers as the candidate-by-candidate form, formed from
// row words as explained above; the cells are visited and written in the
// same raster order.
void ApplyPrediction(const std::uint8_t* source) noexcept {
  if (source == FaceGrid.data()) {
    Untransform();
  } else {
    Transform(source);
  }
}

// The copy and the source's row words in one pass over the cells: the
// words are those ApplyPrediction(SourceCopy) would read, as the copy is
// made before any cell of FaceGrid changes. A row of 0 and 1 (what the
// library itself ever stores) has its word gathered by one multiplication
// per eight cells: on little-endian hosts bit 0 of byte j moves to bit
// 56 + j by the term 2^(56 - 7j), and the other terms put it at 56 + 8j -
// 7k, distinct for every j and k and outside bits 56 to 63. A row with any
// other byte takes RowBits.
// A row of 0 and 1 whose predictions flip some cell is then written whole
// from its transformed word, which is the same as flipping those cells; a
// row with other bytes has its cells flipped, keeping all but their bit 0.
void GenFace() noexcept {
  FaceRows bits;
  std::uint64_t otherBytes = 0;  // bit y: row y holds a byte other than 0 and 1
  for (int y = 0; y < FaceSide; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * FaceSide;
    std::memcpy(SourceCopy.data() + row, FaceGrid.data() + row, FaceSide);
    std::uint64_t word = 0, any = 0;
    if constexpr (std::endian::native == std::endian::little) {
      for (int j = 0; j < FaceSide / 8; ++j) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, FaceGrid.data() + row + 8 * j, 8);
        any |= eight;
        word |= ((eight * 0x0102040810204080u) >> 56) << (8 * j);
      }
    }
    if (std::endian::native != std::endian::little || (any & 0xFEFEFEFEFEFEFEFEu) != 0) {
      word = RowBits<FaceSide / 8>(FaceGrid.data() + row);
      otherBytes |= std::uint64_t{1} << y;
    }
    bits[static_cast<std::size_t>(y)] = word;
  }
  FaceRows predictions;
  TransformBits(bits, predictions);
  for (int y = 0; y < FaceSide; ++y) {
    const auto r = static_cast<std::size_t>(y);
    const std::uint64_t flips = predictions[r];
    if (flips == 0) continue;
    std::uint8_t* cells = FaceGrid.data() + y * FaceSide;
    if (((otherBytes >> y) & 1) != 0) {
      XorRowBits(cells, flips);
    } else {
      StoreRowBits<FaceSide / 8>(cells, bits[r] ^ flips);
    }
  }
}

// GenFace as pack takes it, from the picture as words: SourceCopy and
// FaceGrid are written whole from their words, as GenFace leaves them for
// a FaceGrid of those cells, and the transformed picture is handed on.
void GenFaceOfRows(const FaceRows& picture, FaceRows& transformed) noexcept {
  FaceRows& predictions = transformed;
  TransformBits(picture, predictions);
  for (std::size_t r = 0; r < picture.size(); ++r) transformed[r] = picture[r] ^ predictions[r];
  StoreRowsBits<FaceSide / 8>(SourceCopy.data(), FaceGrid.data(), picture, transformed);
}

void UnGenFace() noexcept { ApplyPrediction(FaceGrid.data()); }

// Untransform on the words alone, row by row as there: row 0 never changes,
// and each row's word as a row above is formed once the row is final and
// completed with its column-48 bit by the next row.
void UnGenFaceRows(FaceRows& rows) noexcept {
  std::uint64_t above1 = 0;
  rows[1] = UntransformEdgeBits<1>(rows[1], above1);
  above1 = (rows[1] & ~std::uint64_t{1}) << 2;
  rows[2] = UntransformEdgeBits<2>(rows[2], above1);
  RowSpread spread2 = SpreadOf(above1), spread1;
  for (int y = 3; y < FaceSide; ++y) {
    const std::uint64_t above2 = above1;
    above1 = (rows[static_cast<std::size_t>(y - 1)] & ~std::uint64_t{1}) << 2;
    rows[static_cast<std::size_t>(y)] =
        UntransformMainBits(rows[static_cast<std::size_t>(y)], above2, above1, spread2, spread1);
    spread2 = spread1;
  }
}

}  // namespace ppk::core
