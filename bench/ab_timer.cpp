// Times two builds of the library side by side in one process: the base's
// static library is linked with every symbol it defines renamed to A_...,
// so each entry point and stage export exists twice. Per round, each
// operation runs over the whole corpus once with each build, which goes
// first taking turns; each face keeps its fastest time of all rounds. A face of one
// build never follows the same face of the other, so neither finds the
// branch predictor trained on its input, and a busy machine slows both
// builds of a round alike. Prints the mean and the median over the faces of
// those fastest times, and the ratio of the means. Built and run by scripts/ab-bench.sh.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/face_grid.hpp"
#include "corpus.hpp"
#include "pictopak.h"

extern "C" {
std::int32_t A_pictopak(char* buf);
std::int32_t A_unpictopak(char* buf);
void A_UnCompAll(const char* buf);
void A_UnGenFace();
void A_WriteFace(char* buf);
void A_BigClear();
void A_BigRead(const char* buf);
void A_BigWrite(char* buf);
// ppk::core::FaceGrid of the base.
extern unsigned char A__ZN3ppk4core8FaceGridE[];
}

namespace {

char Buffer[2048];

template <class Run>
double Microseconds(Run run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  const auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(stop - start).count();
}

void Load(const std::string& text) { std::memcpy(Buffer, text.c_str(), text.size() + 1); }

void SetGrid(bool head, const bench::Picture& picture) {
  std::memcpy(head ? ppk::core::FaceGrid.data() : A__ZN3ppk4core8FaceGridE, picture.data(),
              picture.size());
}

// One operation on one face, with the base (head false) or this tree.
double Run(int op, bool head, const bench::Face& f) {
  switch (op) {
    case 0:
      Load(f.text);
      return Microseconds([&] { head ? pictopak(Buffer) : A_pictopak(Buffer); });
    case 1:
      Load(f.packed);
      return Microseconds([&] { head ? unpictopak(Buffer) : A_unpictopak(Buffer); });
    case 2:
      Load(f.packed);
      return Microseconds([&] { head ? UnCompAll(Buffer) : A_UnCompAll(Buffer); });
    case 3:
      SetGrid(head, f.transformed);
      return Microseconds([&] { head ? UnGenFace() : A_UnGenFace(); });
    case 4:
      // The number that the face's packed text holds, read back untimed.
      Load(f.packed);
      head ? BigClear() : A_BigClear();
      head ? BigRead(Buffer) : A_BigRead(Buffer);
      return Microseconds([&] { head ? BigWrite(Buffer) : A_BigWrite(Buffer); });
    default:
      SetGrid(head, f.picture);
      return Microseconds([&] { head ? WriteFace(Buffer) : A_WriteFace(Buffer); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  std::vector<const bench::Face*> faces;
  for (const auto& c : bench::Corpus()) {
    for (const auto& f : c.faces) faces.push_back(&f);
  }
  constexpr std::array<const char*, 6> names{"pictopak/corpus", "unpictopak/corpus",
                                             "stage/UnCompAll", "stage/UnGenFace",
                                             "stage/BigWrite",  "stage/WriteFace"};
  std::array<std::array<std::vector<double>, 2>, names.size()> best;
  for (auto& op : best) {
    for (auto& build : op) build.assign(faces.size(), 1e30);
  }
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t op = 0; op < names.size(); ++op) {
      for (int turn = 0; turn < 2; ++turn) {
        const int head = turn ^ (round & 1);
        for (std::size_t i = 0; i < faces.size(); ++i) {
          double& b = best[op][static_cast<std::size_t>(head)][i];
          b = std::min(b, Run(static_cast<int>(op), head != 0, *faces[i]));
        }
      }
    }
  }
  std::printf("%-20s %22s %22s %7s\n", "fastest per face, us", "before: mean / median",
              "after: mean / median", "ratio");
  for (std::size_t op = 0; op < names.size(); ++op) {
    std::array<double, 2> mean{}, median{};
    for (std::size_t head = 0; head < 2; ++head) {
      std::vector<double> times = best[op][head];
      for (double t : times) mean[head] += t / static_cast<double>(times.size());
      std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
      median[head] = times[times.size() / 2];
    }
    std::printf("%-20s %11.3f / %8.3f %11.3f / %8.3f %7.3f\n", names[op], mean[0], median[0],
                mean[1], median[1], mean[1] / mean[0]);
  }
}
