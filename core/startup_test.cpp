/*
 * Checks ExpandNumericEscapes against a table of inputs and results, with codes side by side, a
 * non-number, a missing close and text without escapes.
 */
#include "core/startup.h"

#include <gtest/gtest.h>

namespace morv {
namespace {

TEST(ExpandNumericEscapes, Table) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"[27][0;40;33m", "\x1b[0;40;33m"},
      {"[7]", "\x07"},
      {"[abc]", std::string(1, '\0')},
      {"[12", "[12"},
      {"A[65]B[66", "AAB[66"},
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    ExpandNumericEscapes("[", "]", text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

}  // namespace
}  // namespace morv
