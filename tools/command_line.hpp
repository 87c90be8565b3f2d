// What the subcommands share on the command line: where they read and
// write, and how they are told which form of text they read.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>

#include "faces.hpp"
#include "streams.hpp"

namespace ppk::tool {

// Where a command reads and writes, as given on the command line.
struct Files {
  std::string input;   // empty or "-" for standard input
  std::string output;  // empty or "-" for standard output
};

// How a command that takes either form of text was told to read it.
enum class FormChoice { Detect, Face, Packed };

// The form to read `text` in: the one chosen, or the one its content shows.
TextForm ChooseForm(FormChoice choice, std::string_view text);

// Reads the text input of a command, up to TextInputLimit.
Input ReadText(const Files& files);

// Adds the input file argument and -o/--output.
void AddFiles(CLI::App& command, Files& files, const std::string& input_help);

// Adds --from face|packed.
void AddFrom(CLI::App& command, FormChoice& from);

}  // namespace ppk::tool
