/*
 * Passes the arguments and standard streams to CliMain, whose result is the exit code.
 */
#include "cli/cli_app.h"
#include "model/sanitizer_defaults.h"

#include <iostream>

int main(int argc, char** argv) { return korvane::CliMain(argc, argv, std::cout, std::cerr); }
