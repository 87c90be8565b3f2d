#include "api/entry_points.hpp"

#include "blocks/face_coder.hpp"
#include "core/face_grid.hpp"
#include "core/failure.hpp"
#include "facetext/face_text.hpp"
#include "pictopak.h"
#include "predict/prediction.hpp"

namespace ppk::core {

namespace {

// A top-level call: the outcome starts at StatusOk, the stages run under an
// armed exit, and the call returns what they left in it.
template <class Stages>
std::int32_t TopLevelCall(Stages&& stages) noexcept {
  Outcome = StatusOk;
  RunGuarded(stages);
  return Outcome;
}

}  // namespace

// ReadFace, GenFace and CompAll, with the transformed picture handed from
// GenFace to CompAll as words of bits, the form in which both work on it,
// rather than read back from FaceGrid, which GenFace writes all the same.
std::int32_t Pack(char* buf) noexcept {
  return TopLevelCall([buf] {
    core::ReadFace(buf);
    core::FaceRows transformed;
    core::GenFaceRows(transformed);
    core::CompAllRows(transformed, buf);
  });
}

// UnCompAll, UnGenFace and WriteFace, with the picture handed from each to
// the next as words of bits rather than through FaceGrid's cells, which are
// written once, with the final picture, as the three stages leave them.
std::int32_t Unpack(char* buf) noexcept {
  return TopLevelCall([buf] {
    core::FaceRows rows;
    core::UnCompAllRows(buf, rows);
    core::UnGenFaceRows(rows);
    core::StoreFaceRows(rows);
    core::WriteFaceRows(rows, buf);
  });
}

}  // namespace ppk::core
