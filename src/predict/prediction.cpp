#include "predict/prediction.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "frame/row_bits.hpp"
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

// Per column of one kind of row: its table, and how far its context number
// is shifted down from the spread one.
struct RowKind {
  std::array<const std::uint8_t*, FaceSide> table;
  std::array<std::uint8_t, FaceSide> shift;
};

consteval RowKind MakeRowKind(const std::uint8_t* col1, const std::uint8_t* col2,
                              const std::uint8_t* col47, const std::uint8_t* other,
                              std::uint8_t shift47) {
  RowKind kind{};
  for (int x = 0; x < FaceSide; ++x) {
    kind.table[static_cast<std::size_t>(x)] = x == 1    ? col1
                                              : x == 2  ? col2
                                              : x == 47 ? col47
                                                        : other;
    kind.shift[static_cast<std::size_t>(x)] = x == 47 ? shift47 : 0;
  }
  return kind;
}

constexpr RowKind Row1 = MakeRowKind(PredictCol1Row1.data(), PredictCol2Row1.data(),
                                     PredictCol47Row1.data(), PredictMainRow1.data(), 0);
constexpr RowKind Row2 = MakeRowKind(PredictCol1Row2.data(), PredictCol2Row2.data(),
                                     PredictCol47Row2.data(), PredictMainRow2.data(), 1);
constexpr RowKind Row3On =
    MakeRowKind(PredictCol1.data(), PredictCol2.data(), PredictCol47.data(), PredictMain.data(), 2);

// One row y >= 1 of the transform, from the words of rows y - 2 and y - 1
// (0 where the row is 0 or less). When the transform works in place, the
// word of row y - 1 lacks its column-48 bit (column 0 of row y), which is
// final only once pixel 0 is done, and is added then; the caller takes the
// completed word on as row y - 2's.
template <int Row, bool InPlace>
void TransformRow(const std::uint8_t* source, int y, std::uint64_t above2,
                  std::uint64_t& above1) noexcept {
  constexpr const RowKind& kind = Row == 1 ? Row1 : Row == 2 ? Row2 : Row3On;
  std::uint8_t* out = FaceGrid.data() + y * FaceSide;
  const std::uint8_t* in = source + y * FaceSide;
  // Candidates x - 2 and x - 1 of row y, in bits 0 and 1.
  int left = 0;
  for (int x = 0; x < FaceSide; ++x) {
    int k;
    if constexpr (Row == 1) {
      k = ((left & 1) << 1) | (left >> 1);
    } else if constexpr (Row == 2) {
      k = SpreadRow2[(above1 >> x) & 31] | SpreadRow2Same(left);
    } else {
      k = SpreadAbove[((above2 >> x) & 31) | (((above1 >> x) & 31) << 5)] | SpreadSame(left);
    }
    const auto at = static_cast<std::size_t>(x);
    const std::uint8_t value = static_cast<std::uint8_t>(
        out[x] ^ kind.table[at][static_cast<std::size_t>(k >> kind.shift[at])]);
    out[x] = value;
    // Column 0 is never a candidate of its own row.
    const int bit = x == 0 ? 0 : ((InPlace ? value : in[x]) != 0 ? 1 : 0);
    left = (left >> 1) | (bit << 1);
    if constexpr (InPlace && Row >= 2) {
      if (x == 0) above1 |= static_cast<std::uint64_t>(value != 0 ? 1 : 0) << (FaceSide + 2);
    }
  }
}

template <bool InPlace>
void Transform(const std::uint8_t* source) noexcept {
  // Row 0 never changes (see above).
  std::uint64_t above2 = 0;
  std::uint64_t above1 = 0;
  TransformRow<1, InPlace>(source, 1, above2, above1);
  above1 = RowWord(source, 1, !InPlace);
  TransformRow<2, InPlace>(source, 2, above2, above1);
  for (int y = 3; y < FaceSide; ++y) {
    above2 = above1;
    above1 = RowWord(source, y - 1, !InPlace);
    TransformRow<3, InPlace>(source, y, above2, above1);
  }
}

}  // namespace

// The same context numbers as the candidate-by-candidate form, formed from
// row words as explained above; the cells are visited and written in the
// same raster order.
void ApplyPrediction(const std::uint8_t* source) noexcept {
  if (source == FaceGrid.data()) {
    Transform<true>(source);
  } else {
    Transform<false>(source);
  }
}

void GenFace() noexcept {
  std::copy(FaceGrid.begin(), FaceGrid.end(), SourceCopy.begin());
  ApplyPrediction(SourceCopy.data());
}

void UnGenFace() noexcept { ApplyPrediction(FaceGrid.data()); }

}  // namespace ppk::core
