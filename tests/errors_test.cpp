/*
 * Pins the German message texts, the codes and kinds that errors carry, and the rule by which
 * MessageText ends a shown message.
 */
#include "base/errors.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TEST(ErrorsTest, IoCodesCarryTheRuntimeTexts) {
  // Codes 103 and 131 get the general form with the number in it instead of a text of their own.
  const std::pair<int, const char*> cases[] = {
      {2, "Datei nicht gefunden"},
      {3, "Ungültiger Dateiname"},
      {4, "Zu viele Dateien geöffnet"},
      {5, "Dateizugriff verweigert"},
      {100, "Lesen nach Dateiende (EOF)"},
      {101, "Kapazität der Diskette/Festplatte erschöpft"},
      {103, "I/O-Fehler 103"},
      {131, "I/O-Fehler 131"},
  };
  for (const auto& [code, text] : cases) {
    const IoError error(code);
    EXPECT_STREQ(error.what(), text) << code;
    EXPECT_EQ(error.Code(), code);
    EXPECT_EQ(error.Kind(), ErrorKind::Io);
  }
  EXPECT_STREQ(RangeError().what(), "Bereichsüberschreitung");
  EXPECT_STREQ(OverflowError().what(), "Integer-Überlauf");
  EXPECT_STREQ(OutOfMemoryError().what(), "Speicher reicht nicht aus");
  EXPECT_FALSE(RangeError().Code().has_value());
}

TEST(ErrorsTest, MessageTextAppendsAFullStopOnlyAfterBytesAbovePoint) {
  // The last byte decides: above 0x2E, the point, a point is added. The ö ends in 0xB6, which is
  // high only when compared as unsigned; an empty text has no last byte and stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"Datei nicht gefunden", "Datei nicht gefunden."},
      {"Lesen nach Dateiende (EOF)", "Lesen nach Dateiende (EOF)"},  // ')' sorts before '.'
      {"I/O-Fehler 131", "I/O-Fehler 131."},                          // '1' sorts after '.'
      {"ends with a point.", "ends with a point."},
      {"ends with a dash-", "ends with a dash-"},
      {"erschöpft", "erschöpft."},
      {"Größe ö", "Größe ö."},  // a multi-byte last character: its bytes sort high
      {"", ""},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(MessageText(text), shown) << text;
}

TEST(ErrorsTest, ACopiedErrorKeepsItsCode) {
  // Copying into the base type drops the derived part, so code and kind have to live in Error
  // itself.
  const Error copy = IoError(131);
  EXPECT_EQ(copy.Code(), 131);
  EXPECT_STREQ(KindName(copy.Kind()), "io");
}

}  // namespace
}  // namespace tolvane
