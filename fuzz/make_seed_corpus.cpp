// Writes the seed corpus of the fuzz targets, one directory per target:
// OUT/unpack, OUT/pack and OUT/big_ops, one file per seed.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "seed_corpus.hpp"

// Returns 0 once all seeds are written, 1 at the first that cannot be, and 2 for a bad command
// line. Seeds written before a failure stay in place.
int main(int argc, char** argv) {
  CLI::App app{"Writes the seed corpus of the pictopak fuzz targets."};
  std::filesystem::path out;
  app.add_option("OUT", out, "directory to write the corpus into")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    app.exit(error);
    return 2;
  }

  int written = 0;
  for (const ppk::fuzz::Seed& seed : ppk::fuzz::SeedCorpus()) {
    const std::filesystem::path dir = out / ppk::fuzz::TargetName(seed.target);
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    std::ofstream file(dir / seed.name, std::ios::binary);
    file.write(seed.bytes.data(), static_cast<std::streamsize>(seed.bytes.size()));
    // The write above may only fill the stream's buffer, so the flush is what reveals a full disk.
    // A directory that already exists is no error, and a second run overwrites the files of the
    // same names.
    if (error || !file.flush()) {
      std::fprintf(stderr, "make_seed_corpus: cannot write %s\n", (dir / seed.name).c_str());
      return 1;
    }
    ++written;
  }
  std::printf("%d seeds in %s\n", written, out.c_str());
  return 0;
}
