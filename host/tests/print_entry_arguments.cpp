// Prints the entry arguments of its own command line, one a line, each byte as two hex digits
// (an empty argument gives an empty line), after a first line with their count.

#include <cstdio>

#include "host/entry_arguments.h"

int main() {
  const auto arguments = tallowin::host::EntryArgumentsFromCommandLine();
  std::printf("%zu\n", arguments.size());
  for (const std::string& argument : arguments) {
    for (const unsigned char byte : argument) {
      std::printf("%02x", byte);
    }
    std::printf("\n");
  }
  return 0;
}
