#include "json.h"

#include <gtest/gtest.h>

namespace tolvane::cli {
namespace {

TEST(JsonStringTest, EscapesWhatJsonRequiresAndKeepsValidUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain.wav", "\"plain.wav\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\there\n", "\"tab\\u0009here\\u000a\""},
      {"Größe", "\"Größe\""},
      {"bad\xff" "byte", "\"bad\\ufffdbyte\""},
      {"cut \xc3", "\"cut \\ufffd\""},
      {"overlong \xc0\xaf", "\"overlong \\ufffd\\ufffd\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(JsonString(text), json) << text;
}

}  // namespace
}  // namespace tolvane::cli
