// A find's place as a person reads it: member names decoded, not escaped
// as in the address that commands read back.
#include "finds/place_text.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

// Gives a layer that has a name. The rows that write a layer by hand leave its last field empty,
// and the text then shows kind and offset instead, such as "gzip at 9".
StreamLayer Member(std::int64_t offset, std::string name) {
  return {offset, "zip", std::move(name)};
}

TEST(PlaceTextTest, NamesTheMemberAndSaysWhereTheFindLies) {
  struct Case {
    const char* what;
    std::string file;
    FindPlace place;
    // What FindName must give: the place's own name if it has one, else the innermost member's,
    // else an empty string.
    std::string name;
    // File, layers from the outside in, then the offset within the innermost one. An empty file
    // adds no part, and offset 0 inside a layer is left out: 44 in music/a.mod is shown, 0 in
    // airout.wav is not.
    std::string where;
  };
  const Case cases[] = {
      {"a plain find", "", {1, 1234, {}, {}}, "", "1234"},
      {"a file of a folder", "sub/a.bin", {1, 77, {}, {}}, "", "sub/a.bin \u203A 77"},
      {"a member at its start",
       "pak0.pk3",
       {2, 0, {}, {Member(11214565, "sound/items/airout.wav")}},
       "sound/items/airout.wav",
       "pak0.pk3 \u203A sound/items/airout.wav"},
      {"inside a member",
       "pak0.pk3",
       {3, 44, {}, {Member(9, "music/a.mod")}},
       "music/a.mod",
       "pak0.pk3 \u203A music/a.mod \u203A 44"},
      {"a stream without names",
       "pack.bin",
       {4, 0, {}, {{9, "gzip", {}}}},
       "",
       "pack.bin \u203A gzip at 9"},
      {"the innermost member counts",
       "",
       {5, 0, {}, {Member(0, "inner.zip"), {12, "gzip", {}}, Member(3, "a/b.wav")}},
       "a/b.wav",
       "inner.zip \u203A gzip at 12 \u203A a/b.wav"},
      {"control bytes escaped", "", {6, 0, {}, {Member(0, "a\nb.wav")}}, "a%0Ab.wav", "a%0Ab.wav"},
      {"its own name before its member's",
       "",
       {7, 12, {}, {Member(0, "doom.wad")}, "DSPISTOL"},
       "DSPISTOL",
       "doom.wad \u203A 12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FindName(c.place), c.name);
    EXPECT_EQ(WhereText(c.file, c.place), c.where);
  }
}

}  // namespace
}  // namespace tolvane
