// The benchmark corpus: a fixed, seeded set of faces in classes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

using Picture = std::array<std::uint8_t, 2304>;

struct Face {
  std::string text;     // canonical face text, 1056 characters
  Picture picture;      // the picture as ReadFace leaves it
  Picture transformed;  // the picture after GenFace
  std::string packed;   // packed text of the face
  int symbols = 0;      // symbols the block coder produces
};

struct FaceClass {
  std::string name;
  std::vector<Face> faces;
};

// all-clear, all-set, most-information, most-symbols, random (200 faces at
// densities 2% to 98%) and smooth (20 face-like pictures), in that order.
// The same on every run: every random choice comes from a fixed seed.
const std::vector<FaceClass>& Corpus();

}  // namespace bench
