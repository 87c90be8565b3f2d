// decode: packed text to canonical face text.
#include <memory>

#include "command_line.hpp"
#include "commands/commands.hpp"
#include "faces.hpp"

namespace ppk::tool {

namespace {

void Decode(const Files& files) {
  RunJobs(PlanJobs(files, ".txt"), [](const Job& job) { return UnpackInput(ReadText(job.input)); });
}

}  // namespace

// CLI11 fills the Files by reference while parsing and runs the callback later, after this
// function has returned. The callback's copy of the shared pointer is what keeps them alive.
void AddDecodeCommand(CLI::App& app) {
  auto files = std::make_shared<Files>();
  CLI::App* command = app.add_subcommand("decode", "Packed text to canonical face text");
  AddFiles(*command, *files, "Packed text");
  command->callback([files] { Decode(*files); });
}

}  // namespace ppk::tool
