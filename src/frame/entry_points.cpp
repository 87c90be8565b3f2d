/*
 * Runs packing and unpacking in place on one buffer, the stages sharing the picture through
 * FaceGrid.
 */
#include "frame/entry_points.hpp"

#include "blocks/face_coder.hpp"
#include "facetext/face_text.hpp"
#include "frame/failure.hpp"
#include "pictopak.h"
#include "predict/prediction.hpp"

namespace ppk::core {

std::int32_t Pack(char* buf) noexcept {
  Status = StatusOk;
  RunGuarded([buf] {
    ReadFace(buf);
    GenFace();
    // The picture now lives in FaceGrid, so buf can take the output.
    CompAll(buf);
  });
  return Status;
}

std::int32_t Unpack(char* buf) noexcept {
  Status = StatusOk;
  RunGuarded([buf] {
    UnCompAll(buf);
    UnGenFace();
    WriteFace(buf);
  });
  return Status;
}

}  // namespace ppk::core
