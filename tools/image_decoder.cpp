#include "image_decoder.hpp"

#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>

#include "decoder_costs.hpp"
#include "image_limits.hpp"
#include "netpbm.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

// The libvips loaders the tool uses: those its authors fuzz and mean for
// untrusted input. Every other loader is blocked, besides libvips' own list
// of untrusted operations.
constexpr std::array TrustedLoaders = {"VipsForeignLoadPngBuffer",   "VipsForeignLoadJpegBuffer",
                                       "VipsForeignLoadNsgifBuffer", "VipsForeignLoadWebpBuffer",
                                       "VipsForeignLoadTiffBuffer",  "VipsForeignLoadHeifBuffer"};

struct Unref {
  void operator()(VipsImage* image) const noexcept { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, Unref>;

void DropMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void StartVips() {
  static const bool started = [] {
    if (VIPS_INIT("pictopak") != 0) throw ToolError(ExitFailure, "cannot start libvips");
    vips_block_untrusted_set(TRUE);
    vips_operation_block_set("VipsForeignLoad", TRUE);
    for (const char* loader : TrustedLoaders) vips_operation_block_set(loader, FALSE);
    // One image at a time, nothing kept: memory is what the image needs.
    vips_cache_set_max(0);
    vips_concurrency_set(1);
    // Decoder warnings (a truncated JPEG, say) would break the one-line
    // rule; what counts is whether the image decodes.
    g_log_set_handler("VIPS",
                      static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                      DropMessage, nullptr);
    return true;
  }();
  (void)started;
}

// The first line of libvips' error buffer, which it then clears.
std::string VipsError() {
  std::string text = vips_error_buffer();
  vips_error_clear();
  text = text.substr(0, text.find('\n'));
  return text.empty() ? "the decoder failed" : text;
}

[[noreturn]] void Unreadable(const std::string& name, const std::string& reason) {
  throw ToolError(ExitFailure, name + ": unreadable image: " + reason);
}

[[noreturn]] void Refuse(const std::string& name, const std::string& reason) {
  throw ToolError(ExitFailure, name + ": " + reason);
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// Formats that the tool knows by their first bytes but does not read,
// because their decoders are not meant for untrusted files.
std::optional<std::string> RefusedFormat(std::string_view bytes) {
  if (StartsWith(bytes, "BM")) return "BMP";
  if (StartsWith(bytes, "8BPS")) return "PSD";
  if (StartsWith(bytes, "#?RADIANCE") || StartsWith(bytes, "#?RGBE")) return "Radiance HDR";
  if (StartsWith(bytes, "\x53\x80\xF6\x34")) return "Softimage PIC";
  if (StartsWith(bytes, "<svg") || StartsWith(bytes, "<?xml")) return "SVG";
  if (StartsWith(bytes, "%PDF")) return "PDF";
  if (StartsWith(bytes, "\xFF\x0A") ||
      (bytes.size() >= 12 && bytes.substr(4, 8) == "JXL \r\n\x87\n"))
    return "JPEG XL";
  return std::nullopt;
}

constexpr const char* KnownFormats = "PNG, JPEG, GIF, WebP, TIFF, HEIF, PBM, PGM or PPM";

Image Check(const std::string& name, VipsImage* image) {
  if (image == nullptr) Unreadable(name, VipsError());
  return Image(image);
}

// The header only: libvips reads no pixel until they are asked for.
Image OpenHeader(const std::string& name, std::string_view bytes) {
  const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
  vips_error_clear();
  const bool trusted =
      loader != nullptr &&
      std::find_if(TrustedLoaders.begin(), TrustedLoaders.end(), [loader](const char* name) {
        return std::string_view(name) == loader;
      }) != TrustedLoaders.end();
  if (!trusted) {
    if (const auto format = RefusedFormat(bytes)) {
      Unreadable(name, *format + " images are not read; convert it to PNG or JPEG");
    }
    Unreadable(name, std::string("not a ") + KnownFormats + " image");
  }
  return Check(name, vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access",
                                                VIPS_ACCESS_SEQUENTIAL, nullptr));
}

void CheckCosts(const std::string& name, std::string_view bytes, VipsImage* header) {
  if (const auto refusal = CheckPngCost(bytes)) Refuse(name, *refusal);
  if (const auto refusal = CheckImageSize(header->Xsize, header->Ysize)) Refuse(name, *refusal);
  if (const auto refusal = CheckJpegCost(bytes)) Refuse(name, *refusal);
  const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
  const std::string_view kind = loader ? loader : "";
  // These decoders hold the whole picture, more than once: measured peaks
  // of the tool were 8 bytes a pixel for a GIF (nsgif's canvas and the
  // frame), 10 for a HEIF (libheif's planes and its RGB image).
  const long long pixels = static_cast<long long>(header->Xsize) * header->Ysize;
  if (kind == "VipsForeignLoadNsgifBuffer") {
    if (const auto refusal = CheckWholeImageBytes(pixels * 8, "GIF")) Refuse(name, *refusal);
  } else if (kind == "VipsForeignLoadHeifBuffer") {
    if (const auto refusal = CheckWholeImageBytes(pixels * 10, "HEIF image")) {
      Refuse(name, *refusal);
    }
  }
}

// Upright, shrunk to WorkingSide, 8-bit sRGB with alpha.
Image Working(const std::string& name, std::string_view bytes) {
  VipsImage* out = nullptr;
  if (vips_thumbnail_buffer(const_cast<char*>(bytes.data()), bytes.size(), &out, WorkingSide,
                            "height", WorkingSide, "size", VIPS_SIZE_DOWN, nullptr) != 0) {
    Unreadable(name, VipsError());
  }
  Image image(out);
  if (image->Type != VIPS_INTERPRETATION_sRGB) {
    if (vips_colourspace(image.get(), &out, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
      Unreadable(name, VipsError());
    }
    image.reset(out);
  }
  if (image->BandFmt != VIPS_FORMAT_UCHAR) {
    if (vips_cast_uchar(image.get(), &out, nullptr) != 0) Unreadable(name, VipsError());
    image.reset(out);
  }
  if (image->Bands > 4) {
    if (vips_extract_band(image.get(), &out, 0, "n", 4, nullptr) != 0) {
      Unreadable(name, VipsError());
    }
    image.reset(out);
  }
  if (image->Bands == 3) {
    if (vips_bandjoin_const1(image.get(), &out, 255, nullptr) != 0) {
      Unreadable(name, VipsError());
    }
    image.reset(out);
  }
  if (image->Bands != 4) Unreadable(name, "unexpected number of channels");
  return image;
}

// Stops a libvips computation that runs past its deadline. libvips calls
// "eval" as the pixels are computed; setting the image's kill flag there
// makes the computation fail at its next step, so a slow image costs at most
// the deadline and the tool goes on with the next file.
class DecodeWatch {
 public:
  using Clock = std::chrono::steady_clock;

  explicit DecodeWatch(double seconds)
      : deadline_(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(seconds))) {}

  void Watch(VipsImage* image) {
    vips_image_set_progress(image, TRUE);
    g_signal_connect(image, "eval", G_CALLBACK(OnEval), this);
  }

  bool Expired() const { return expired_; }

 private:
  static void OnEval(VipsImage* image, VipsProgress*, gpointer self) {
    auto* watch = static_cast<DecodeWatch*>(self);
    if (Clock::now() > watch->deadline_) {
      watch->expired_ = true;
      vips_image_set_kill(image, TRUE);
    }
  }

  Clock::time_point deadline_;
  bool expired_ = false;
};

std::vector<std::uint8_t> Pixels(const std::string& name, VipsImage* image, DecodeWatch& watch,
                                 double seconds) {
  watch.Watch(image);
  std::size_t size = 0;
  void* memory = vips_image_write_to_memory(image, &size);
  if (memory == nullptr) {
    if (watch.Expired()) {
      vips_error_clear();
      throw ToolError(ExitFailure, TooSlowMessage(name, seconds));
    }
    Unreadable(name, VipsError());
  }
  const auto* data = static_cast<const std::uint8_t*>(memory);
  std::vector<std::uint8_t> pixels(data, data + size);
  g_free(memory);
  return pixels;
}

std::string SavePng(VipsImage* image) {
  void* buffer = nullptr;
  std::size_t size = 0;
  if (vips_pngsave_buffer(image, &buffer, &size, "compression", 9, nullptr) != 0) {
    throw ToolError(ExitFailure, "cannot encode the PNG image: " + VipsError());
  }
  std::string png(static_cast<const char*>(buffer), size);
  g_free(buffer);
  return png;
}

}  // namespace

std::string TooSlowMessage(const std::string& name, double seconds) {
  std::ostringstream text;
  text << name << ": image takes more than " << seconds << " s to decode";
  return text.str();
}

DecodedImage DecodeImage(const std::string& name, std::string_view bytes, double seconds) {
  // The netpbm reader is one pass over bytes already in memory.
  if (LooksLikeNetpbm(bytes)) {
    NetpbmImage image = ReadNetpbm(name, bytes);
    return DecodedImage{image.width, image.height, std::move(image.rgba), image.width,
                        image.height};
  }
  StartVips();
  DecodeWatch watch(seconds);
  const Image header = OpenHeader(name, bytes);
  CheckCosts(name, bytes, header.get());
  // Orientations 5 to 8 swap the sides.
  const bool swapped = vips_image_get_orientation_swap(header.get()) != 0;
  const int full_width = swapped ? header->Ysize : header->Xsize;
  const int full_height = swapped ? header->Xsize : header->Ysize;
  const Image working = Working(name, bytes);
  DecodedImage decoded{working->Xsize, working->Ysize, Pixels(name, working.get(), watch, seconds),
                       full_width, full_height};
  return decoded;
}

std::string EncodePixelsAsPng(const std::vector<std::uint8_t>& pixels, int width, int height,
                              int channels) {
  StartVips();
  VipsImage* image = vips_image_new_from_memory(pixels.data(), pixels.size(), width, height,
                                                channels, VIPS_FORMAT_UCHAR);
  if (image == nullptr) throw ToolError(ExitFailure, "cannot encode the PNG image: " + VipsError());
  const Image owned(image);
  owned->Type = channels <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
  return SavePng(owned.get());
}

}  // namespace ppk::tool
