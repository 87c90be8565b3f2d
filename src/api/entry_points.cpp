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

// ReadFace, GenFace and CompAll, with the picture handed from each to the
// next as words of bits, the form in which all three work on it, rather
// than through FaceGrid's cells; GenFace writes SourceCopy and FaceGrid as
// the three stages leave them.
std::int32_t Pack(char* buf) noexcept {
  return TopLevelCall([buf] {
    core::FaceRows picture, transformed;
    core::ReadFaceRows(buf, picture);
    core::GenFaceOfRows(picture, transformed);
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
