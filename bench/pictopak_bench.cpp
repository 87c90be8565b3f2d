// Times pictopak and unpictopak per face class and over the whole corpus,
// and every stage on its own over the whole corpus.
//
// Each benchmark iteration is one pass over its faces. Every face's call is
// timed on its own, with the state it needs set up untimed before it, so a
// stage is measured on exactly the input it meets inside the entry point.
// The counters give seconds per face: "mean", and "median" and "max" over
// the faces (each face's own mean over the iterations). The clock's own cost,
// measured at start-up, is taken off every timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/face_grid.hpp"
#include "corpus.hpp"
#include "pictopak.h"
#include "symbols/symbol_coder.hpp"

namespace {

namespace core = ppk::core;
using bench::Face;
using Clock = std::chrono::steady_clock;
using FaceList = std::vector<const Face*>;

// Room for either entry point's result.
char Buffer[2048];

void Load(const std::string& text) { std::memcpy(Buffer, text.c_str(), text.size() + 1); }

double ClockCost() {
  std::vector<double> samples;
  for (int i = 0; i < 2001; ++i) {
    const auto t0 = Clock::now();
    const auto t1 = Clock::now();
    samples.push_back(std::chrono::duration<double>(t1 - t0).count());
  }
  std::nth_element(samples.begin(), samples.begin() + 1000, samples.end());
  return samples[1000];
}

void TimeFaces(benchmark::State& state, const FaceList& faces,
               const std::function<void(const Face&)>& setup,
               const std::function<void(const Face&)>& op) {
  static const double clockCost = ClockCost();
  std::vector<double> total(faces.size(), 0.0);
  for (auto _ : state) {
    double pass = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
      setup(*faces[i]);
      const auto t0 = Clock::now();
      op(*faces[i]);
      const auto t1 = Clock::now();
      const double seconds =
          std::max(0.0, std::chrono::duration<double>(t1 - t0).count() - clockCost);
      total[i] += seconds;
      pass += seconds;
    }
    state.SetIterationTime(pass);
  }
  const auto iterations = static_cast<double>(state.iterations());
  for (double& t : total) t /= iterations;
  std::sort(total.begin(), total.end());
  const std::size_t n = total.size();
  const double median = n % 2 == 1 ? total[n / 2] : (total[n / 2 - 1] + total[n / 2]) / 2;
  state.counters["mean"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.counters["median"] = median;
  state.counters["max"] = total.back();
}

// ---- The entry points --------------------------------------------------

void Pack(benchmark::State& state, const FaceList& faces) {
  TimeFaces(
      state, faces, [](const Face& f) { Load(f.text); },
      [](const Face&) { benchmark::DoNotOptimize(pictopak(Buffer)); });
}

void Unpack(benchmark::State& state, const FaceList& faces) {
  TimeFaces(
      state, faces, [](const Face& f) { Load(f.packed); },
      [](const Face&) { benchmark::DoNotOptimize(unpictopak(Buffer)); });
}

// ---- The stages ----------------------------------------------------------

void SetGrid(const bench::Picture& picture) { core::FaceGrid = picture; }

// The number that CompAll writes, read back from its text.
void ReadNumber(const Face& f) {
  Load(f.packed);
  BigClear();
  BigRead(Buffer);
}

struct Stage {
  const char* name;
  std::function<void(const Face&)> setup;
  std::function<void(const Face&)> op;
};

const std::vector<Stage>& Stages() {
  static const std::vector<Stage> stages{
      {"ReadFace", [](const Face& f) { Load(f.text); }, [](const Face&) { ReadFace(Buffer); }},
      {"GenFace", [](const Face& f) { SetGrid(f.picture); }, [](const Face&) { GenFace(); }},
      {"CompAll", [](const Face& f) { SetGrid(f.transformed); },
       [](const Face&) { CompAll(Buffer); }},
      {"BigWrite", ReadNumber, [](const Face&) { BigWrite(Buffer); }},
      {"BigRead",
       [](const Face& f) {
         Load(f.packed);
         BigClear();
       },
       [](const Face&) { BigRead(Buffer); }},
      {"UnCompAll", [](const Face& f) { Load(f.packed); }, [](const Face&) { UnCompAll(Buffer); }},
      {"UnGenFace", [](const Face& f) { SetGrid(f.transformed); },
       [](const Face&) { UnGenFace(); }},
      {"WriteFace", [](const Face& f) { SetGrid(f.picture); },
       [](const Face&) { WriteFace(Buffer); }},
  };
  return stages;
}

// Drains whatever a stage left on the stack, so that every face starts from
// the state the entry points rely on.
void Settle() { core::SymbolCount = 0; }

void Register() {
  FaceList all;
  for (const auto& c : bench::Corpus()) {
    for (const auto& f : c.faces) all.push_back(&f);
  }
  for (const auto& c : bench::Corpus()) {
    FaceList faces;
    for (const auto& f : c.faces) faces.push_back(&f);
    benchmark::RegisterBenchmark(("pictopak/" + c.name).c_str(), Pack, faces)->UseManualTime();
  }
  benchmark::RegisterBenchmark("pictopak/corpus", Pack, all)->UseManualTime();
  for (const auto& c : bench::Corpus()) {
    FaceList faces;
    for (const auto& f : c.faces) faces.push_back(&f);
    benchmark::RegisterBenchmark(("unpictopak/" + c.name).c_str(), Unpack, faces)->UseManualTime();
  }
  benchmark::RegisterBenchmark("unpictopak/corpus", Unpack, all)->UseManualTime();
  for (const Stage& stage : Stages()) {
    benchmark::RegisterBenchmark((std::string("stage/") + stage.name).c_str(),
                                 [&stage](benchmark::State& state, const FaceList& faces) {
                                   TimeFaces(
                                       state, faces,
                                       [&stage](const Face& f) {
                                         Settle();
                                         stage.setup(f);
                                       },
                                       stage.op);
                                   Settle();
                                 },
                                 all)
        ->UseManualTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
