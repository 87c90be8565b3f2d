#include "core/face_grid.hpp"

namespace ppk::core {

constinit std::array<std::uint8_t, FaceCells> FaceGrid{};

}  // namespace ppk::core
