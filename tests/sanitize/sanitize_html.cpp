// sanitize_html [--document]: standard input (UTF-8 HTML) through
// SanitizeHtml to standard output, for the browser test and by hand. An
// image's cid: reference resolves to a one-pixel data: image; the notices go
// to standard error.
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "msgview/sanitize.h"

int main(int argc, char **argv) {
  msgview::SanitizeOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--document") {
      std::cerr << "usage: sanitize_html [--document] < in.html > out.html\n";
      return 2;
    }
    options.whole_document = true;
  }
  options.resolve_image = [](std::string_view url) {
    return url.starts_with("cid:")
               ? std::string(
                     "data:image/gif;base64,R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw==")
               : std::string();
  };
  const std::string input((std::istreambuf_iterator<char>(std::cin)), {});
  msgview::SanitizeReport report;
  std::cout << msgview::SanitizeHtml(input, options, &report);
  for (const std::string &notice : report.notices) std::cerr << "notice: " << notice << "\n";
  return 0;
}
