#include "corpus.hpp"

#include <cmath>
#include <cstring>
#include <random>

#include "core/face_grid.hpp"
#include "pictopak.h"
#include "symbols/symbol_coder.hpp"

namespace bench {

namespace {

namespace core = ppk::core;

constexpr int Side = 48;

// A uniform double in [0, 1) from the generator's raw output, so that the
// corpus does not depend on the standard library's distributions.
double Uniform(std::mt19937_64& rng) { return static_cast<double>(rng() >> 11) * 0x1p-53; }

// Fills in every field of a face from its picture.
Face MakeFace(const Picture& picture) {
  Face face;
  face.picture = picture;
  core::FaceGrid = picture;
  std::string buf(1057, '\0');
  WriteFace(buf.data());
  face.text = buf.c_str();
  core::FaceGrid = picture;
  GenFace();
  face.transformed = core::FaceGrid;
  for (int block = 0; block < 9; ++block) {
    Compress(core::FaceGrid.data() + (block / 3) * 16 * Side + (block % 3) * 16, 16, 16, 0);
  }
  face.symbols = core::SymbolCount;
  core::SymbolCount = 0;
  buf = face.text;
  buf.resize(1057, '\0');
  pictopak(buf.data());
  face.packed = buf.c_str();
  return face;
}

// The face whose transformed picture is the given one.
Face FromTransformed(const Picture& transformed) {
  core::FaceGrid = transformed;
  UnGenFace();
  return MakeFace(core::FaceGrid);
}

Picture Filled(std::uint8_t value) {
  Picture p;
  p.fill(value);
  return p;
}

// Every 16x16 block all set but one 2x2 cell at an even row and column.
Picture MostInformation() {
  Picture p = Filled(1);
  for (int by = 0; by < Side; by += 16) {
    for (int bx = 0; bx < Side; bx += 16) {
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          p[static_cast<std::size_t>((by + 12 + dy) * Side + bx + 12 + dx)] = 0;
        }
      }
    }
  }
  return p;
}

// Every 4x4 block with three cells set and its bottom-right cell clear.
Picture MostSymbols() {
  Picture p = Filled(1);
  for (int y = 0; y < Side; ++y) {
    for (int x = 0; x < Side; ++x) {
      if (y % 4 >= 2 && x % 4 >= 2) p[static_cast<std::size_t>(y * Side + x)] = 0;
    }
  }
  return p;
}

Picture Random(std::mt19937_64& rng, double density) {
  Picture p;
  for (auto& cell : p) cell = Uniform(rng) < density ? 1 : 0;
  return p;
}

bool InEllipse(double x, double y, double cx, double cy, double rx, double ry) {
  const double u = (x - cx) / rx;
  const double v = (y - cy) / ry;
  return u * u + v * v <= 1.0;
}

// A filled head with two clear eyes and a clear, curved mouth, all of
// randomly chosen size and place.
Picture Smooth(std::mt19937_64& rng) {
  const double cx = 22 + 4 * Uniform(rng), cy = 22 + 4 * Uniform(rng);
  const double rx = 14 + 8 * Uniform(rng), ry = 17 + 6 * Uniform(rng);
  const double eyeDx = 0.35 * rx + 2 * Uniform(rng), eyeDy = 0.25 * ry + 2 * Uniform(rng);
  const double eyeR = 1.5 + 2 * Uniform(rng);
  const double mouthY = cy + 0.45 * ry, mouthW = 0.4 * rx + 3 * Uniform(rng);
  const double smile = 2 + 3 * Uniform(rng);
  Picture p;
  for (int y = 0; y < Side; ++y) {
    for (int x = 0; x < Side; ++x) {
      bool set = InEllipse(x, y, cx, cy, rx, ry);
      if (InEllipse(x, y, cx - eyeDx, cy - eyeDy, eyeR, eyeR) ||
          InEllipse(x, y, cx + eyeDx, cy - eyeDy, eyeR, eyeR)) {
        set = false;
      }
      const double t = (x - cx) / mouthW;
      if (std::fabs(t) <= 1.0 && std::fabs(y - (mouthY + smile * (1 - t * t) - smile)) < 1.2) {
        set = false;
      }
      p[static_cast<std::size_t>(y * Side + x)] = set ? 1 : 0;
    }
  }
  return p;
}

std::vector<FaceClass> Build() {
  std::mt19937_64 rng(0x70696374u);
  std::vector<FaceClass> corpus;
  corpus.push_back({"all-clear", {MakeFace(Filled(0))}});
  corpus.push_back({"all-set", {MakeFace(Filled(1))}});
  corpus.push_back({"most-information", {FromTransformed(MostInformation())}});
  corpus.push_back({"most-symbols", {FromTransformed(MostSymbols())}});
  FaceClass random{"random", {}};
  for (int i = 0; i < 200; ++i) {
    random.faces.push_back(MakeFace(Random(rng, 0.02 + 0.96 * i / 199)));
  }
  corpus.push_back(std::move(random));
  FaceClass smooth{"smooth", {}};
  for (int i = 0; i < 20; ++i) smooth.faces.push_back(MakeFace(Smooth(rng)));
  corpus.push_back(std::move(smooth));
  return corpus;
}

}  // namespace

const std::vector<FaceClass>& Corpus() {
  static const std::vector<FaceClass> corpus = Build();
  return corpus;
}

}  // namespace bench
