#include "core/startup.h"

#include "platform/numbers.h"

namespace morv {

void ExpandNumericEscapes(std::string_view open, std::string_view close, std::string& text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t start = text.find(open, at);
    if (start == std::string::npos) break;
    size_t end = text.find(close, start + open.size());
    if (end == std::string::npos) break;
    out.append(text, at, start - at);
    std::string number = text.substr(start + open.size(), end - start - open.size());
    // A code outside a byte is kept to its low eight bits, as the byte it would have been
    // written as.
    long long code = RoundHalfEven(Val(number));
    out.push_back(static_cast<char>(static_cast<unsigned char>(code & 0xFF)));
    at = end + close.size();
  }
  out.append(text, at, std::string::npos);
  text = std::move(out);
}

}  // namespace morv
