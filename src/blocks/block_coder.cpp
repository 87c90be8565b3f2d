// Quadtree coding of blocks, and of the nine blocks of a picture on bits.
//
// Plain algorithm (Compress): White if every pixel is clear, else Black if
// every 2x2 cell holds a set pixel (then its cells' patterns in Z order),
// else Grey and the four quadrants on the next level.
// Identity (CompressPicture): a block is White when none of its cells is
// occupied and Black when all are; numbering a 16x16 block's cells in Z
// order makes every quadrant at every level a run of cell numbers, so with
// the cells' patterns as nibbles in Z order both tests are masks on the
// words of their occupancy bits; below a Grey 8x8 node each cell adds the
// same few entries whatever its node's kind, of which a table says how many
// are kept (BlockSymbols); and how many symbols a block gives follows from
// the same occupancy bits (BlockSymbolCount), so its symbols can go straight
// onto the stack with the two entries after them put back.

#include "blocks/block_coder.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "blocks/block_decoder.hpp"
#include "core/face_grid.hpp"
#include "core/row_bits.hpp"
#include "symbols/models.hpp"
#include "symbols/symbol_coder.hpp"

namespace ppk::core {

namespace {

// Offsets of the four quadrants of a block whose halves are w and h.
template <class Cell>
std::array<Cell*, 4> Quadrants(Cell* block, std::int32_t w, std::int32_t h) noexcept {
  return {block, block + w, block + GridStride * h, block + GridStride * h + w};
}

// The recursion reaches a cell once the width is 3 or less.
constexpr bool IsCell(std::int32_t width) noexcept { return width <= 3; }

int CellPattern(const std::uint8_t* cell) noexcept {
  return cell[0] + 2 * cell[1] + 4 * cell[GridStride] + 8 * cell[GridStride + 1];
}

}  // namespace

std::int32_t Same(const std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept {
  const std::uint8_t reference = block[0];
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      if (block[y * GridStride + x] != reference) {
        return 0;
      }
    }
  }
  return 1;
}

std::int32_t AllWhite(const std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept {
  if (block[0] != 0) {
    return 0;
  }
  return Same(block, width, height);
}

std::int32_t AllBlack(const std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept {
  if (IsCell(width)) {
    const bool anySet =
        block[0] != 0 || block[1] != 0 || block[GridStride] != 0 || block[GridStride + 1] != 0;
    return anySet ? 1 : 0;
  }
  for (const std::uint8_t* quadrant : Quadrants(block, width / 2, height / 2)) {
    if (AllBlack(quadrant, width / 2, height / 2) == 0) {
      return 0;
    }
  }
  return 1;
}

void Compress(const std::uint8_t* block, std::int32_t width, std::int32_t height,
              std::int32_t level) noexcept {
  const Probability* group = LevelGroup(level);
  if (AllWhite(block, width, height) != 0) {
    core::RevPush(&group[White]);
    return;
  }
  if (AllBlack(block, width, height) != 0) {
    core::RevPush(&group[Black]);
    PushGreys(block, width, height);
    return;
  }
  core::RevPush(&group[Grey]);
  for (const std::uint8_t* quadrant : Quadrants(block, width / 2, height / 2)) {
    Compress(quadrant, width / 2, height / 2, level + 1);
  }
}

void PushGreys(const std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept {
  if (IsCell(width)) {
    core::RevPush(&GreyModel[static_cast<std::size_t>(CellPattern(block))]);
    return;
  }
  for (const std::uint8_t* quadrant : Quadrants(block, width / 2, height / 2)) {
    PushGreys(quadrant, width / 2, height / 2);
  }
}

namespace {

// The symbols of the block, one BigPop at a time.
struct BigPopSource {
  int Pop(int group) noexcept {
    return core::BigPop(group == PatternGroup ? GreyModel.data() : LevelGroup(group));
  }
};

}  // namespace

void UnCompress(std::uint8_t* block, std::int32_t width, std::int32_t height,
                std::int32_t level) noexcept {
  static_cast<void>(height);  // square: the width decides
  BigPopSource source;
  UnCompressCells(source, block, width / 2, level);
}

void PopGreys(std::uint8_t* block, std::int32_t width, std::int32_t height) noexcept {
  static_cast<void>(height);
  BigPopSource source;
  PopCells(source, block, width / 2);
}

// ---- The encoder half on bits --------------------------------------------

namespace {

constexpr int CellsPerSide = 8;  // of a 16x16 block

// A 16x16 block by its 64 cells. PushGreys visits them in Z order, which
// the quadrant order at every level makes: cell (cx, cy) is number z with
// cx in z's even bits and cy in its odd bits. Every quadrant of every level
// is then a run of z: the block is 0 to 63, its quadrants 16 apiece, theirs
// 4 apiece, and a 2x2 cell one.
struct BlockCellsOnBits {
  // Nibble z - 16q of word q: the pattern of cell z, as CellPattern reads
  // it from the pixels.
  std::array<std::uint64_t, 4> patterns;
  // Bit 4 (z - 16q) of word q: whether cell z holds a set pixel (Occupied).
  std::array<std::uint64_t, 4> occupied;
  // Four times the pattern of cell z, in byte 16q + ScaledAt(z - 16q)
  // (StageScaled): the byte offset of its record in GreyModel, and an
  // quarter of that of its step in a node's CellSteps, which a load of one
  // byte gives where a shift and a mask would take it out of patterns.
  std::array<std::uint8_t, 64> scaled;
};

// Where the scaled pattern of cell z of a quadrant (0 to 15) lies among
// the quadrant's 16 bytes: even cells in bytes 0 to 7, odd ones in the next
// eight, as one mask and one shift of its patterns put them (StageScaled).
constexpr std::size_t ScaledAt(int z) noexcept {
  return static_cast<std::size_t>((z % 2) * 8 + z / 2);
}

// Byte j of (patterns << 2) & 0x3C...3C is 4 times nibble 2j, of (patterns
// >> 2) & 0x3C...3C 4 times nibble 2j + 1.
void StageScaled(BlockCellsOnBits& block) noexcept {
  constexpr std::uint64_t Fours = 0x3C3C3C3C3C3C3C3Cu;
  for (std::size_t q = 0; q < 4; ++q) {
    StoreLittle64(block.scaled.data() + 16 * q, (block.patterns[q] << 2) & Fours);
    StoreLittle64(block.scaled.data() + 16 * q + 8, (block.patterns[q] >> 2) & Fours);
  }
}

// The record in GreyModel of the pattern scaled (four times the pattern).
const Probability* PatternRecord(std::uint8_t scaled) noexcept {
  return reinterpret_cast<const Probability*>(reinterpret_cast<const char*>(GreyModel.data()) +
                                              scaled);
}

// The pairs of bits of the low 32 bits of x, each pair moved to the low
// half of a nibble: bits 2k and 2k + 1 to bits 4k and 4k + 1. Each step
// doubles the gaps between ever smaller pieces (halves, then bytes, nibbles
// and pairs), and the masks keep only the pieces where they land.
constexpr std::uint64_t SpreadPairs(std::uint64_t x) noexcept {
  x &= 0xFFFFFFFFu;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFu;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFu;
  x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return (x | (x << 2)) & 0x3333333333333333u;
}

static_assert(SpreadPairs(0xFFFFFFFFu) == 0x3333333333333333u);
static_assert(SpreadPairs(0x9u << 30) == 0x21ull << 60);

// The patterns of the cells in two rows of the picture, top and bottom as
// words of bits (bit x for column x): cell k covers columns 2k and 2k + 1,
// and its pattern (CellPattern: top-left in bit 0, top-right, bottom-left,
// bottom-right in bit 3) is the pair of top bits with the pair of bottom
// bits above it, nibble k of the result for the cells of columns 0 to 31,
// nibble k - 16 of high for those of columns 32 to 63.
struct CellRow {
  std::uint64_t low, high;
};

constexpr CellRow CellRowOf(std::uint64_t top, std::uint64_t bottom) noexcept {
  return {SpreadPairs(top) | (SpreadPairs(bottom) << 2),
          SpreadPairs(top >> 32) | (SpreadPairs(bottom >> 32) << 2)};
}

static_assert(CellRowOf(0x1, 0).low == 0x1 && CellRowOf(0x2, 0).low == 0x2 &&
              CellRowOf(0, 0x1).low == 0x4 && CellRowOf(0, 0x2).low == 0x8 &&
              CellRowOf(std::uint64_t{1} << 47, 0).high == 0x2ull << 28);

// Bit 4k of the result: whether nibble k of patterns is non-zero, that is
// whether cell k holds a set pixel.
constexpr std::uint64_t Occupied(std::uint64_t patterns) noexcept {
  patterns |= patterns >> 2;
  patterns |= patterns >> 1;
  return patterns & 0x1111111111111111u;
}

// Bytes 0 to 3 of a and of b, interleaved: a's byte k in byte 2k, b's in
// 2k + 1.
constexpr std::uint64_t InterleaveBytes(std::uint64_t a, std::uint64_t b) noexcept {
  const auto spread = [](std::uint64_t x) {
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFu;
    return (x | (x << 8)) & 0x00FF00FF00FF00FFu;
  };
  return spread(a & 0xFFFFFFFFu) | (spread(b & 0xFFFFFFFFu) << 8);
}

static_assert(InterleaveBytes(0x44332211u, 0x88776655u) == 0x8844773366225511u);

// Calls f(0), ..., f(N - 1), each with its argument a constant.
template <int N, class F>
void Unrolled(F&& f) noexcept {
  [&f]<int... K>(std::integer_sequence<int, K...>) { (f(std::integral_constant<int, K>{}), ...); }
  (std::make_integer_sequence<int, N>{});
}

// The most symbols a block gives is 133; the cell steps below write up to
// two entries past the last symbol they keep.
constexpr int MostBlockSymbols = 133;
constexpr int BlockSlots = 136;
using BlockSymbolBuffer = std::array<const Probability*, BlockSlots>;

// The kind of a node from its cells' occupancy bits (Occupied): White
// when none is set, Black when all are.
constexpr int KindOf(std::uint64_t occupied, std::uint64_t all) noexcept {
  return White - (occupied != 0 ? 1 : 0) - (occupied == all ? 1 : 0);
}

// What a cell of a 4x4 node adds, by the node's kind and the cell's
// pattern, written as two entries of which the first few are kept: in a
// Black node the pattern alone; in a Grey node the cell's kind (White for
// pattern 0) and, if Black, its pattern; in a White node nothing. The second
// entry is always the pattern. A step is 16 bytes on every host, so that the
// pattern times 4 (BlockCellsOnBits::scaled), scaled by 4 in the address,
// locates it.
inline constexpr int CellStepBytes = 16;

struct alignas(CellStepBytes) CellStep {
  std::array<const Probability*, 2> entries;
};

constexpr std::array<std::array<CellStep, GreyPatterns>, KindsPerLevel> CellSteps = [] {
  std::array<std::array<CellStep, GreyPatterns>, KindsPerLevel> steps{};
  for (std::size_t p = 0; p < GreyPatterns; ++p) {
    const Probability* pattern = &GreyModel[p];
    const Probability* kind = &LevelModel[3 * KindsPerLevel + (p != 0 ? Black : White)];
    steps[Black][p] = {{pattern, pattern}};
    steps[Grey][p] = {{kind, pattern}};
    steps[White][p] = {{pattern, pattern}};
  }
  return steps;
}();

// How many of a cell step's entries are kept, by the node's kind and whether
// the cell is occupied (its pattern is not 0).
constexpr int KeptOfCell(int kind, bool occupied) noexcept {
  return kind == Black ? 1 : kind == Grey ? (occupied ? 2 : 1) : 0;
}

// A 4x4 node by its cells' occupancy (bit k for cell k): the record of its
// kind at level 2, its kind's cell steps, and, as how many entries each
// cell keeps follows from the occupancy alone, where each cell's entries
// go (at[k] after the node's kind) and how many they are in all. So a
// cell's step is written without waiting for the ones before it; each is
// written where the cells before it end, so it writes over the entries that
// they do not keep.
struct NodeStep {
  const Probability* kind;
  const std::array<CellStep, GreyPatterns>* cells;
  std::array<std::uint8_t, 4> at;
  std::size_t size;
};

constexpr std::array<NodeStep, 16> NodeSteps = [] {
  std::array<NodeStep, 16> nodes{};
  for (std::size_t o = 0; o < nodes.size(); ++o) {
    const int kind = KindOf(o, 15);
    NodeStep& node = nodes[o];
    node = {&LevelGroup(2)[kind], &CellSteps[static_cast<std::size_t>(kind)], {}, 0};
    for (std::size_t k = 0; k < 4; ++k) {
      node.at[k] = static_cast<std::uint8_t>(node.size);
      node.size += static_cast<std::size_t>(KeptOfCell(kind, ((o >> k) & 1) != 0));
    }
  }
  return nodes;
}();

// The occupancy bits of the four 4x4 nodes of a quadrant (node n's cells
// at bits 16n, 16n + 4, 16n + 8 and 16n + 12, as Occupied leaves them), each
// node's as bits 16n + 12 to 16n + 15, in one multiplication: the term
// 2^(3j) (j = 1 to 4) of the multiplier moves bit 16n + 4k to 16n + 4k +
// 3j, which is 16n + 12 + k for j = 4 - k. No two terms meet: within a node
// 4k + 3j = 4k' + 3j' needs j - j' a multiple of 4, and a term reaches at
// most 16n + 24, below the next node's bits from 16n + 28, with 4k + 3j =
// 16 + 4k' + 3j' having no solution; so nothing carries.
constexpr std::uint64_t NodeOccupancies(std::uint64_t occupied) noexcept {
  return (occupied & 0x1111111111111111u) * 0x1248u;
}

// Node n's occupancy (bit k for cell k) from NodeOccupancies.
constexpr std::size_t NodeOccupancy(std::uint64_t occupancies, int n) noexcept {
  return static_cast<std::size_t>(occupancies >> (16 * n + 12)) & 15;
}

static_assert([] {
  // Every occupancy of each node, with every other node's full and empty.
  for (int n = 0; n < 4; ++n) {
    for (std::uint64_t o = 0; o < 16; ++o) {
      const std::uint64_t node = ((o & 1) | ((o & 2) << 3) | ((o & 4) << 6) | ((o & 8) << 9))
                                 << (16 * n);
      for (const std::uint64_t others : {std::uint64_t{0}, 0x1111111111111111u}) {
        const std::uint64_t occupied = node | (others & ~(std::uint64_t{0xFFFF} << (16 * n)));
        for (int m = 0; m < 4; ++m) {
          const std::size_t expected = m == n ? o : (others != 0 ? 15 : 0);
          if (NodeOccupancy(NodeOccupancies(occupied), m) != expected) return false;
        }
      }
    }
  }
  return true;
}());

static_assert(sizeof(CellStep) == CellStepBytes && CellStepBytes == 4 * 4 &&
              sizeof(Probability) == 4);

// The step of a cell, located by its pattern times 4 (4 times that is its
// offset) within its node's steps: its entries written at out.
void TakeCellStep(const std::array<CellStep, GreyPatterns>& steps, std::size_t scaled,
                  const Probability** out) noexcept {
  const char* step = reinterpret_cast<const char*>(steps.data()) + 4 * scaled;
  std::memcpy(out, step, sizeof(CellStep::entries));
}

// Whether BlockSymbols takes its four quadrants in four copies of their
// code: a few instructions fewer per quadrant, for several KB of code that
// a build made for size (the web page's) does better without.
inline constexpr bool UnrollQuadrants =
#ifdef __OPTIMIZE_SIZE__
    false;
#else
    true;
#endif

// Writes the symbols of a 16x16 block at out, in the order Compress pushes
// them, and returns their number; the two entries after them may be
// written over too. Compress visits the quadtree depth first: a node's
// kind, then, for Grey, its four quadrants' symbols, or, for Black, its
// cells' patterns in Z order. A node is White when none of its
// cells is occupied and Black when all are, which for pixels of 0 and 1 are
// AllWhite and AllBlack; a 2x2 node is never Grey. The 8x8 nodes take a
// branch on their kind; below them each cell is one table step without a
// branch (CellSteps), whose entries a later step writes over unless kept.
int BlockSymbols(const BlockCellsOnBits& block, const Probability** out) noexcept {
  constexpr std::uint64_t AllOccupied = 0x1111111111111111u;
  const Probability** next = out;
  const auto patternsOf = [&next, &block](auto q) {
    const std::uint8_t* scaled = block.scaled.data() + 16 * q;
    Unrolled<16>([&](auto z) { *next++ = PatternRecord(scaled[ScaledAt(z)]); });
  };
  const auto& occupied = block.occupied;
  const std::uint64_t any = occupied[0] | occupied[1] | occupied[2] | occupied[3];
  const std::uint64_t all = occupied[0] & occupied[1] & occupied[2] & occupied[3];
  const int kind0 = White - (any != 0 ? 1 : 0) - (all == AllOccupied ? 1 : 0);
  *next++ = &LevelGroup(0)[kind0];
  if (kind0 == Black) {
    for (std::size_t q = 0; q < 4; ++q) patternsOf(q);
  }
  if (kind0 != Grey) return static_cast<int>(next - out);
  const auto quadrantSymbols = [&](auto q) {
    const std::uint64_t quadrant = occupied[q];
    const std::uint8_t* scaled = block.scaled.data() + 16 * q;
    const int kind1 = KindOf(quadrant, AllOccupied);
    *next++ = &LevelGroup(1)[kind1];
    if (kind1 == Black) {
      patternsOf(q);
    } else if (kind1 == Grey) {
      const std::uint64_t occupancies = NodeOccupancies(quadrant);
      Unrolled<4>([&](auto n) {
        const NodeStep& node = NodeSteps[NodeOccupancy(occupancies, n)];
        *next++ = node.kind;
        Unrolled<4>([&](auto i) {
          TakeCellStep(*node.cells, scaled[ScaledAt(4 * n + i)], next + node.at[i]);
        });
        next += node.size;
      });
    }
  };
  if constexpr (UnrollQuadrants) {
    Unrolled<4>(quadrantSymbols);
  } else {
    for (std::size_t q = 0; q < 4; ++q) quadrantSymbols(q);
  }
  return static_cast<int>(next - out);
}

// The number of set bits in each byte of x, in that byte.
constexpr std::uint64_t ByteBitCounts(std::uint64_t x) noexcept {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  return (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
}

// The sum of the bytes of x, if it is below 256.
constexpr std::uint64_t SumOfBytes(std::uint64_t x) noexcept {
  return (x * 0x0101010101010101u) >> 56;
}

static_assert(SumOfBytes(ByteBitCounts(~std::uint64_t{0})) == 64 &&
              SumOfBytes(ByteBitCounts(0x8001000000000301u)) == 5);

// The number of symbols BlockSymbols writes for a block, from its cells'
// occupancy alone. A White node gives 1, a Black one 1 and a pattern per
// cell (65 at 16x16, 17 at 8x8, 5 at 4x4), a Grey one 1 and its quadrants'
// symbols; a 2x2 node gives 1, and 1 more if occupied. So a Grey 4x4 node
// gives 5 and one per occupied cell, and a Grey 8x8 node 1 and, per 4x4
// node, 1 if White, 5 if Black and 5 plus its occupied cells if Grey: 5 +
// 4 (nodes not White - Black nodes) + its occupied cells, as a Black 4x4
// node's four occupied cells count 4 there in place of nothing.
// Bits at 16n of a Grey 8x8 node's occupancy, one per 4x4 node, are summed
// by one multiplication (the sum, at most 4, lands in the top 16 bits), and
// its occupied cells likewise at 4-bit steps (at most 15 of them, as a node
// with all 16 is Black, and no partial sum carries out of its nibble).
constexpr int BlockSymbolCount(const BlockCellsOnBits& block) noexcept {
  constexpr std::uint64_t AllOccupied = 0x1111111111111111u;
  const auto& occupied = block.occupied;
  const std::uint64_t any = occupied[0] | occupied[1] | occupied[2] | occupied[3];
  const std::uint64_t all = occupied[0] & occupied[1] & occupied[2] & occupied[3];
  if (any == 0) return 1;
  if (all == AllOccupied) return 1 + 4 * 16;
  // The four quadrants side by side: bit 4k + q is cell k of quadrant q, so
  // bit 16n + q of notWhite (black) says whether 4x4 node n of quadrant q
  // has an occupied cell (has only occupied cells).
  const std::uint64_t cells =
      occupied[0] | (occupied[1] << 1) | (occupied[2] << 2) | (occupied[3] << 3);
  std::uint64_t notWhite = cells | (cells >> 8);
  notWhite |= notWhite >> 4;
  std::uint64_t black = cells & (cells >> 8);
  black &= black >> 4;
  const std::uint64_t greyNodes = notWhite & ~black & 0x000F000F000F000Fu;
  // Bit q: quadrant q has a node not White, has only Black nodes.
  const std::uint64_t anyNode = (notWhite | (notWhite >> 16) | (notWhite >> 32) | (notWhite >> 48));
  const std::uint64_t allNodes = (black & (black >> 16) & (black >> 32) & (black >> 48));
  const std::uint64_t greyQuadrants = anyNode & ~allNodes & 15;
  // 1 + the sum over quadrants of 1 (White), 17 (Black) or 5 + 4 grey
  // nodes + occupied cells (Grey): 5 + 4 (grey nodes + Grey quadrants) +
  // occupied cells, as a White quadrant gives 4 less than 5 + 0 + 0 and a
  // Black one 4 less than 5 + 0 + 16. The two counts of bits are summed
  // byte by byte (at most 8 + 4 * 8) and then over the bytes (at most 64
  // + 4 * 20).
  return 5 + static_cast<int>(SumOfBytes(ByteBitCounts(cells) +
                                         4 * ByteBitCounts(greyNodes | (greyQuadrants << 4))));
}

// The cells of the nine 16x16 blocks of the picture, block 3 by + bx for
// the block in band by and column bx.
constexpr std::size_t FaceBlockCount = 9;
using FaceBlocksOnBits = std::array<BlockCellsOnBits, FaceBlockCount>;

// Where a pixel of a quadrant lies in its patterns word (BlockCellsOnBits):
// the pixel in column c and row r of the quadrant is bit (c & 1) + 2 (r & 1)
// of cell (c / 2, r / 2), which is cell number z = (c / 2 & 1) + 2 (r / 2 &
// 1) + 4 (c / 4) + 8 (r / 4) in Z order, at nibble z. So bit 4z + (c & 1) +
// 2 (r & 1) splits into a part of the column, ColumnPlace(c), and one of the
// row, RowPlace(r).
constexpr int ColumnPlace(int c) noexcept { return 16 * (c / 4) + 4 * (c / 2 % 2) + c % 2; }
constexpr int RowPlace(int r) noexcept { return 32 * (r / 4) + 8 * (r / 2 % 2) + 2 * (r % 2); }

// Entry b: the pixels of a quadrant's row 0 (bit c for column c) in their
// places, and in QuadrantRowBelow those of row 1. Rows 2 and 3 are rows 0
// and 1 moved up by RowPlace(2) = 8, rows 4 to 7 rows 0 to 3 by 32.
constexpr std::array<std::uint32_t, 256> QuadrantRow = [] {
  std::array<std::uint32_t, 256> places{};
  for (int b = 0; b < 256; ++b) {
    for (int c = 0; c < 8; ++c) {
      places[static_cast<std::size_t>(b)] |= static_cast<std::uint32_t>((b >> c) & 1)
                                             << ColumnPlace(c);
    }
  }
  return places;
}();
constexpr std::array<std::uint32_t, 256> QuadrantRowBelow = [] {
  std::array<std::uint32_t, 256> places{};
  for (std::size_t b = 0; b < places.size(); ++b) places[b] = QuadrantRow[b] << RowPlace(1);
  return places;
}();

static_assert(RowPlace(2) == 8 && RowPlace(3) == 8 + RowPlace(1) && RowPlace(4) == 32 &&
              ColumnPlace(7) + RowPlace(7) == 63);

// Byte k of row y's word (its columns 8k to 8k + 7): on little-endian
// hosts as it lies in memory, one load.
std::size_t RowByte(const FaceRows& rows, int y, int k) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    return reinterpret_cast<const unsigned char*>(rows.data())[8 * y + k];
  } else {
    return (rows[static_cast<std::size_t>(y)] >> (8 * k)) & 255;
  }
}

// The patterns word of the quadrant whose top row is y and whose columns
// are byte k of the row words: the sum of each row's pixels in their places.
[[gnu::always_inline]] inline std::uint64_t QuadrantPatterns(const FaceRows& rows, int y,
                                                             int k) noexcept {
  const auto cellRow = [&](int r) -> std::uint64_t {
    return QuadrantRow[RowByte(rows, y + r, k)] | QuadrantRowBelow[RowByte(rows, y + r + 1, k)];
  };
  const std::uint64_t upper = cellRow(0) | (cellRow(2) << RowPlace(2));
  const std::uint64_t lower = cellRow(4) | (cellRow(6) << RowPlace(2));
  return upper | (lower << RowPlace(4));
}

void CellsOfBlocks(const FaceRows& rows, FaceBlocksOnBits& blocks) noexcept {
  const auto block = [&](auto b) {
    // Quadrant q = qx + 2 qy, from row 16 by + 8 qy and byte 2 bx + qx.
    BlockCellsOnBits& cells = blocks[b];
    for (int q = 0; q < 4; ++q) {
      cells.patterns[static_cast<std::size_t>(q)] = QuadrantPatterns(
          rows, 2 * CellsPerSide * (b / 3) + CellsPerSide * (q / 2), 2 * (b % 3) + q % 2);
    }
    for (std::size_t q = 0; q < 4; ++q) cells.occupied[q] = Occupied(cells.patterns[q]);
    StageScaled(cells);
  };
  // Laid out straight, each row byte is a load at a fixed offset.
  if constexpr (UnrollQuadrants) {
    Unrolled<static_cast<int>(FaceBlockCount)>(block);
  } else {
    for (std::size_t b = 0; b < FaceBlockCount; ++b) block(b);
  }
}

// One block's symbols onto the stack, where it may be too full for them:
// where there is room for them and the two entries after them they go
// straight on, the same entries as one RevPush a symbol, with the check made
// once, and the two entries after them are put back as they were;
// otherwise they are gathered first, and go on in one move if they all fit,
// or by RevPush up to the entry where it fails.
void PushBlockSymbols(const BlockCellsOnBits& block) noexcept {
  const int count = BlockSymbolCount(block);
  const auto at = static_cast<std::size_t>(SymbolCount);
  if (SymbolCount + count + 2 <= StackSlots) {
    const std::array<const Probability*, 2> after{SymbolStack[at + count],
                                                  SymbolStack[at + count + 1]};
    BlockSymbols(block, SymbolStack.data() + at);
    SymbolStack[at + count] = after[0];
    SymbolStack[at + count + 1] = after[1];
    SymbolCount += count;
    return;
  }
  BlockSymbolBuffer symbols;
  static_cast<void>(BlockSymbols(block, symbols.data()));
  if (SymbolCount + count > StackLimit) {
    // RevPush fails at the entry where the stack fills.
    for (int k = 0; k < count; ++k) core::RevPush(symbols[static_cast<std::size_t>(k)]);
    return;
  }
  std::copy_n(symbols.begin(), count, SymbolStack.begin() + SymbolCount);
  SymbolCount += count;
}

}  // namespace

// The same symbols as Compress on each 16x16 block, in the same order, from
// the same tests made on bits. For pixels of 0 and 1, which is all that
// FaceGrid ever holds, each bit test gives what the byte test gives, and a
// cell's pattern is its four bits.
// Where the stack has room for the most that nine blocks give and two
// entries more (all but a stack left nearly full by direct RevPush calls),
// the blocks go straight on one after the other, each written from where
// the one before ended. A block writes at most two entries past its last
// symbol, and every block gives at least one symbol, so what blocks 0 to 6
// write past their ends lies below the last two blocks' symbols and is
// written over by them; only the two entries after the end of the whole
// run, which blocks 7 and 8 can reach, are saved (their place known from
// those two blocks' counts) and put back. The stack then ends as RevPush a
// symbol would leave it, entries above the count included.
void CompressRows(const FaceRows& rows) noexcept {
  FaceBlocksOnBits blocks;
  CellsOfBlocks(rows, blocks);
  if (SymbolCount + static_cast<int>(FaceBlockCount) * MostBlockSymbols + 2 > StackSlots) {
    for (const BlockCellsOnBits& block : blocks) PushBlockSymbols(block);
    return;
  }
  const Probability** const first = SymbolStack.data() + SymbolCount;
  const Probability** next = first;
  for (std::size_t b = 0; b + 2 < FaceBlockCount; ++b) next += BlockSymbols(blocks[b], next);
  const Probability** const end = next + BlockSymbolCount(blocks[FaceBlockCount - 2]) +
                                  BlockSymbolCount(blocks[FaceBlockCount - 1]);
  const std::array<const Probability*, 2> after{end[0], end[1]};
  next += BlockSymbols(blocks[FaceBlockCount - 2], next);
  next += BlockSymbols(blocks[FaceBlockCount - 1], next);
  end[0] = after[0];
  end[1] = after[1];
  SymbolCount += static_cast<int>(next - first);
}

void CompressPicture(const std::uint8_t* grid) noexcept {
  FaceRows rows;
  for (int y = 0; y < FaceSide; ++y) {
    rows[static_cast<std::size_t>(y)] = RowBits<FaceSide / 8>(grid + y * GridStride);
  }
  CompressRows(rows);
}

}  // namespace ppk::core
