// Packs and unpacks many seeded pictures and checks that every one comes back
// exactly, within the packed-text limits: random pictures of several
// densities, random transformed pictures (which drive the block coder to its
// extremes), drawn faces, stripes, rectangles and blocky pictures.
#include <CLI/CLI.hpp>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "invariants.hpp"
#include "pictopak.h"
#include "pictures.hpp"

namespace {

using ppk::fuzz::FaceText;
using ppk::fuzz::FaceTextTransformedTo;
using ppk::fuzz::Picture;
using ppk::fuzz::Side;
using Rng = std::mt19937_64;

std::uint8_t& At(Picture& p, int x, int y) { return p[static_cast<std::size_t>(y * Side + x)]; }

double Uniform(Rng& rng, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(rng);
}

int Between(Rng& rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}

// Sets each cell independently with the given probability, so a density of 0.2 sets about 461 of
// the 2304 cells.
Picture Random(Rng& rng, double density) {
  std::bernoulli_distribution isSet(density);
  Picture p{};
  for (std::uint8_t& cell : p) cell = isSet(rng) ? 1 : 0;
  return p;
}

// Dividing by the radii, which must not be zero, maps the ellipse to the unit circle. Its edge
// counts as inside.
bool InEllipse(int x, int y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx;
  const double dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// Draws all the measures of the shape first, then decides each cell from them. The order of the
// draws is part of what a seed means: moving or adding one changes this picture and those made
// after it.
Picture DrawnFace(Rng& rng, double noise) {
  const double cx = Uniform(rng, 20, 28), cy = Uniform(rng, 20, 28);
  const double rx = Uniform(rng, 12, 24), ry = Uniform(rng, 14, 24);
  const double ring = Uniform(rng, 0.6, 0.95);
  const double eye = Uniform(rng, 1, 4), eyeY = cy - ry * Uniform(rng, 0.2, 0.4);
  const double eyeDx = rx * Uniform(rng, 0.25, 0.45);
  const double mouthY = cy + ry * Uniform(rng, 0.3, 0.55), mouthW = rx * Uniform(rng, 0.2, 0.6);
  const bool filled = Between(rng, 0, 1) == 1;
  const int hair = Between(rng, 0, 12);
  std::bernoulli_distribution flip(noise);
  Picture p{};
  for (int y = 0; y < Side; ++y) {
    for (int x = 0; x < Side; ++x) {
      const bool head = InEllipse(x, y, cx, cy, rx, ry);
      // Scaling both radii by ring leaves a band between two ellipses: with rx 20 and ring 0.9 it
      // is 2 cells wide at the sides.
      const bool outline = head && !InEllipse(x, y, cx, cy, rx * ring, ry * ring);
      const bool eyes = InEllipse(x, y, cx - eyeDx, eyeY, eye, eye) ||
                        InEllipse(x, y, cx + eyeDx, eyeY, eye, eye);
      const bool mouth = InEllipse(x, y, cx, mouthY, mouthW, 1.5);
      bool set = filled ? head && !eyes && !mouth : outline || eyes || mouth;
      // Hair fills the head's cells in the topmost rows, so a head that starts below those rows
      // gets none.
      set = set || (y < hair && head);
      // The inequality acts as an exclusive or: a flip inverts the cell, whatever the shape gave
      // it.
      At(p, x, y) = (set != flip(rng)) ? 1 : 0;
    }
  }
  return p;
}

Picture Stripes(Rng& rng) {
  const int period = Between(rng, 1, 16), width = Between(rng, 1, period);
  const int dx = Between(rng, -1, 1),
            dy = Between(rng, 0, 1) == 0 && dx == 0 ? 1 : Between(rng, 0, 1);
  const int phase = Between(rng, 0, period - 1);
  Picture p{};
  for (int y = 0; y < Side; ++y) {
    for (int x = 0; x < Side; ++x) {
      // In C++ the remainder of a negative number is not positive, and dx = -1 can make the sum
      // negative. With period 5, phase 0 and y = 0, x = 47 gives -47 % 5 = -2, and adding 5 makes
      // 3. The outer remainder brings sums of 5 or more back below the period.
      const int t = ((x * dx + y * dy + phase) % period + period) % period;
      At(p, x, y) = t < width ? 1 : 0;
    }
  }
  return p;
}

// Each rectangle toggles its cells, so overlaps cancel in pairs. Drawing the second corner from
// the first one upward keeps every rectangle at least one cell in size.
Picture Rectangles(Rng& rng) {
  Picture p{};
  for (int r = Between(rng, 1, 12); r > 0; --r) {
    const int x0 = Between(rng, 0, 47), y0 = Between(rng, 0, 47);
    const int x1 = Between(rng, x0, 47), y1 = Between(rng, y0, 47);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) At(p, x, y) ^= 1;
    }
  }
  return p;
}

// Enlarges the top left part of a random picture. The cell size is 2, 4, 8 or 16, all divisors of
// 48, so no block is cut at the edge; at 16 only 3x3 coarse cells are used.
Picture Blocky(Rng& rng) {
  const int cell = 1 << Between(rng, 1, 4);
  const double density = Uniform(rng, 0.05, 0.95);
  const Picture coarse = Random(rng, density);
  Picture p{};
  for (int y = 0; y < Side; ++y) {
    for (int x = 0; x < Side; ++x)
      At(p, x, y) = coarse[static_cast<std::size_t>(y / cell * Side + x / cell)];
  }
  return p;
}

constexpr std::array<double, 7> Densities{0.01, 0.05, 0.2, 0.5, 0.8, 0.95, 0.99};
constexpr std::array<double, 5> TransformedDensities{0.02, 0.3, 0.6, 0.9, 0.98};
// The order must match the cases in MakePicture, because main uses one index for both.
constexpr std::array<const char*, 6> Families{"random",  "transformed", "face",
                                              "stripes", "rectangles",  "blocky"};

// The upper bounds 6 and 4 in the first two cases are the last indices of the density tables and
// must change with them.
std::string MakePicture(Rng& rng, int family) {
  switch (family) {
    case 0:
      return FaceText(Random(rng, Densities[static_cast<std::size_t>(Between(rng, 0, 6))]));
    case 1:
      return FaceTextTransformedTo(
          Random(rng, TransformedDensities[static_cast<std::size_t>(Between(rng, 0, 4))]));
    case 2:
      return FaceText(DrawnFace(rng, Between(rng, 0, 2) == 0 ? 0.0 : Uniform(rng, 0.005, 0.05)));
    case 3:
      return FaceText(Stripes(rng));
    case 4:
      return FaceText(Rectangles(rng));
    default:
      return FaceText(Blocky(rng));
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Round-trips seeded pictures through pictopak and unpictopak."};
  long count = 1'000'000;
  std::uint64_t seed = 1;
  app.add_option("-n,--count", count, "number of pictures")->check(CLI::PositiveNumber);
  app.add_option("-s,--seed", seed, "seed of the picture generator");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    app.exit(error);
    return 2;
  }

  // One generator serves the whole run, so picture i depends on all the draws before it. To see a
  // failing picture again, keep the seed and use a count above i.
  Rng rng(seed);
  std::array<long, Families.size()> made{};
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    const int family = static_cast<int>(i % static_cast<long>(Families.size()));
    const std::string face = MakePicture(rng, family);
    if (const ppk::fuzz::Finding finding = ppk::fuzz::CheckPack(ppk::fuzz::Bytes(face))) {
      std::fprintf(stderr, "picture %ld (%s): %s\n%s", i,
                   Families[static_cast<std::size_t>(family)], finding->c_str(), face.c_str());
      return 1;
    }
    ++made[static_cast<std::size_t>(family)];
    if ((i + 1) % 100'000 == 0) {
      std::printf("%ld pictures round-tripped\n", i + 1);
      std::fflush(stdout);
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (std::size_t f = 0; f < Families.size(); ++f) {
    std::printf("%-12s %ld\n", Families[f], made[f]);
  }
  std::printf("all %ld pictures came back exactly (seed %llu, %.1f s)\n", count,
              static_cast<unsigned long long>(seed), seconds);
  return 0;
}
