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
#include <span>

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

// One row y >= 1 of GenFace, from the words of rows y - 2 and y - 1 (0
// where the row is 0 or less) and the untransformed cells of row y.
template <int Row>
void TransformRow(const std::uint8_t* source, int y, std::uint64_t above2,
                  std::uint64_t above1) noexcept {
  std::uint8_t* out = FaceGrid.data() + y * FaceSide;
  // Row y's own candidates: bit u + 2 for column numbers u = 1 to 47.
  const std::uint64_t own = RowWord(source, y, false);
  for (int x = 0; x < FaceSide; ++x) {
    const int left = static_cast<int>((own >> x) & 3);
    out[x] ^= static_cast<std::uint8_t>((Guess<Row>(x, above2, above1) >> left) & 1);
  }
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

// One row of UnGenFace, in place: each pixel's own-row candidates are the
// two restored just before it. The word of row y - 1 lacks its column-48 bit
// (column 0 of row y), which is final once pixel 0 is, and is added then.
template <int Row>
void UntransformRow(int y, std::uint64_t above2, std::uint64_t& above1) noexcept {
  std::uint8_t* out = FaceGrid.data() + y * FaceSide;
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

// Row 0 never changes (see above).
void Transform(const std::uint8_t* source) noexcept {
  std::uint64_t above1 = 0;
  TransformRow<1>(source, 1, 0, above1);
  above1 = RowWord(source, 1, true);
  TransformRow<2>(source, 2, 0, above1);
  for (int y = 3; y < FaceSide; ++y) {
    const std::uint64_t above2 = above1;
    above1 = RowWord(source, y - 1, true);
    TransformRow<3>(source, y, above2, above1);
  }
}

// Each row's word is formed only once the row is final, and completed with
// its column-48 bit by the next row.
void Untransform() noexcept {
  const std::uint8_t* grid = FaceGrid.data();
  std::uint64_t above1 = 0;
  UntransformRow<1>(1, 0, above1);
  above1 = RowWord(grid, 1, false);
  UntransformRow<2>(2, 0, above1);
  for (int y = 3; y < FaceSide; ++y) {
    const std::uint64_t above2 = above1;
    above1 = RowWord(grid, y - 1, false);
    UntransformRow<3>(y, above2, above1);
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

void GenFace() noexcept {
  std::copy(FaceGrid.begin(), FaceGrid.end(), SourceCopy.begin());
  ApplyPrediction(SourceCopy.data());
}

void UnGenFace() noexcept { ApplyPrediction(FaceGrid.data()); }

}  // namespace ppk::core
