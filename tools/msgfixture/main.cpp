// msgfixture DESCRIPTION OUTPUT: writes the .msg file that a description names.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "msgfixture/builder.h"

// Returns 2 for a wrong argument count, 1 when the description cannot be read or parsed or the
// output cannot be written, and 0 otherwise, help included.
int main(int argc, char **argv) {
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::cout << "usage: msgfixture DESCRIPTION OUTPUT.msg\n\n" << msgfixture::DescriptionHelp();
    return 0;
  }
  if (argc != 3) {
    std::cerr << "usage: msgfixture DESCRIPTION OUTPUT.msg (--help for the format)\n";
    return 2;
  }
  // Binary mode hands the parser the file's bytes as stored, with no line-end translation.
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  msgfixture::MessageBuilder builder;
  std::string error;
  // Parsing finishes before OUTPUT is named to the builder, so a description that fails to parse
  // stops here without a write.
  if (!msgfixture::ParseDescription(text.str(), &builder, &error)) {
    std::cerr << argv[1] << ": " << error << "\n";
    return 1;
  }
  if (!builder.Write(argv[2], &error)) {
    std::cerr << argv[2] << ": " << error << "\n";
    return 1;
  }
  return 0;
}
