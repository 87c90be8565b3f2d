// The tool's own reader of the simple netpbm images: PBM and PGM, plain and
// binary (P1, P2, P4, P5), and PPM (P3, P6), up to 8 bits a sample. The
// decoding library's reader of these is not meant for untrusted files, and
// they are simple enough to read here, every byte checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ppk::tool {

// Whether the bytes start like a netpbm image ("P1" to "P7").
bool LooksLikeNetpbm(std::string_view bytes);

struct NetpbmImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // 8-bit RGBA, row-major
};

// Reads a P1 to P6 image into RGBA. Sizes are checked with CheckImageSize
// before anything is allocated. Fails with a ToolError (ExitFailure) that
// names `name`: a bad header, a size over the limits, data cut short, a
// sample above the maximum, 16-bit samples, PAM (P7).
NetpbmImage ReadNetpbm(const std::string& name, std::string_view bytes);

}  // namespace ppk::tool
