// The one text form of a find's address: written unambiguously whatever a
// member is named, and read back to the same layers.
#include "base/stream_address.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

// One address and its text. The layers run from the outermost inwards, and the last number is the
// offset in the innermost bytes, so an address without layers is a bare number.
struct AddressCase {
  const char* what;
  StreamLayers layers;
  std::int64_t offset;
  std::string text;
};

class AddressForm : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressForm, IsWrittenSoAndReadsBackToTheSameLayers) {
  const AddressCase& c = GetParam();
  EXPECT_EQ(AddressText(c.layers, c.offset), c.text);
  const std::optional<Address> read = ParseAddress(c.text);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->offset, c.offset);
  // An assertion, not an expectation, because the loop below indexes both lists by the expected
  // count.
  ASSERT_EQ(read->layers.size(), c.layers.size());
  for (std::size_t i = 0; i < c.layers.size(); ++i) {
    EXPECT_EQ(read->layers[i].offset, c.layers[i].offset);
    EXPECT_EQ(read->layers[i].codec, c.layers[i].codec);
    // The member is optional, so this compare also tells an empty name, written "zip:", from no
    // name, written "gzip".
    EXPECT_EQ(read->layers[i].member, c.layers[i].member);
  }
}

// Escaping goes by whole UTF-8 sequences: C3 A4 is valid and stays, FF can start none, C3 before
// "-" lacks its second byte, and ED A0 80 would encode a surrogate, so each of its three bytes is
// escaped.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressForm,
    ::testing::Values(
        AddressCase{"the file's own bytes", {}, 1234, "1234"},
        AddressCase{"a member in folders",
                    {{83421, "zip", "sound/weapons/rocket.wav"}},
                    0,
                    "83421/zip:sound%2Fweapons%2Frocket.wav/0"},
        AddressCase{"a colon needs no escape", {{5, "zip", "c:a:b"}}, 7, "5/zip:c:a:b/7"},
        AddressCase{
            "percent and control bytes", {{5, "zip", "50%\n\x7F"}}, 7, "5/zip:50%25%0A%7F/7"},
        AddressCase{"UTF-8 kept, stray bytes escaped",
                    {{5, "zip", "\xC3\xA4-\xFF-\xC3-\xED\xA0\x80"}},
                    7,
                    "5/zip:\xC3\xA4-%FF-%C3-%ED%A0%80/7"},
        AddressCase{"an empty name is not no name",
                    {{5, "zip", ""}, {0, "gzip", std::nullopt}},
                    9,
                    "5/zip:/0/gzip/9"},
        AddressCase{"three deep",
                    {{33, "gzip", std::nullopt}, {101, "zip", "in.gz"}, {0, "gzip", std::nullopt}},
                    5,
                    "33/gzip/101/zip:in.gz/0/gzip/5"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Some of these would be second spellings, as "01" of "1"; others are incomplete: "12/zip:a" has
// no closing offset, and "%2/" has one hex digit where an escape takes two.
TEST(ParseAddress, RefusesWhatAddressTextNeverWrites) {
  for (const char* text : {"", "-1", "+1", "01", "1x", "12/", "12/zip", "12/zip:a", "12/ZIP/3",
                           "12//3", "12/zip:%2/3", "12/zip:%zz/3", "12/zip:a/3/", "1/zip/2x"}) {
    EXPECT_FALSE(ParseAddress(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace tolvane
