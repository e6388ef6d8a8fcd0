/*
 * Checks that a JSON value written as one line contains no raw newline and parses back to the same
 * text, with bytes that are not valid UTF-8 read back as U+FFFD.
 */
#include "cli/json.h"

#include <gtest/gtest.h>

namespace tolvane::cli {
namespace {

TEST(JsonLineTest, EscapesWhatJsonRequiresAndKeepsValidUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain.wav", "plain.wav"},
      {"a\"b\\c", "a\"b\\c"},
      {"tab\there\n", "tab\there\n"},
      {"Größe", "Größe"},
      {"bad\xff" "byte", "bad\uFFFDbyte"},
      {"cut \xc3", "cut \uFFFD"},
      {"overlong \xc0\xaf", "overlong \uFFFD\uFFFD"},
  };
  for (const auto& [text, read] : cases) {
    const std::string line = JsonLine(Json{{"file", text}});
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(Json::parse(line).at("file"), read) << line;
  }
  // Keys keep the order they were given in, so b stays ahead of a.
  EXPECT_EQ(JsonLine(Json{{"b", 1}, {"a", nullptr}}), "{\"b\": 1, \"a\": null}");
  EXPECT_EQ(JsonLine(Json{{"finds", {Json{{"n", 1}}, Json::array(), "x"}}, {"e", Json::object()}}),
            "{\"finds\": [{\"n\": 1}, [], \"x\"], \"e\": {}}");
}

}  // namespace
}  // namespace tolvane::cli
