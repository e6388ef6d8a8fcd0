// The check of what reached the audio device: it must tell a sound that
// played from one that never started, was cut short, was never stopped, or
// was played wrong.
#include "support/sound_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvane::testing {
namespace {

TEST(PlayedSoundTest, TellsWhatReachedTheDeviceApart) {
  const std::vector<float> sound{0.5f, -0.25f, 0.0f, 0.75f};
  struct Case {
    const char* name;
    std::vector<float> played;
    bool whole;      // PlayedSound(..., Whole)
    bool beginning;  // PlayedSound(..., Beginning)
  };
  const Case cases[] = {
      {"nothing recorded", {}, false, false},
      {"only silence", {0, 0, 0, 0, 0, 0}, false, false},
      {"the whole sound", {0.5f, -0.25f, 0.0f, 0.75f}, true, false},
      {"the whole sound between silence", {0, 0, 0.5f, -0.25f, 0.0f, 0.75f, 0, 0}, true, false},
      {"its first sample", {0, 0.5f}, false, true},
      {"its first half", {0, 0, 0.5f, -0.25f}, false, true},
      {"silence where the sound goes on", {0.5f, -0.25f, 0, 0}, false, false},
      {"a wrong sample", {0.5f, 0.25f, 0.0f, 0.75f}, false, false},
      {"a sample after the sound", {0.5f, -0.25f, 0.0f, 0.75f, 0, 0.1f}, false, false},
      {"another sound", {0.1f, 0.2f}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<bool>(PlayedSound(c.played, sound, Extent::Whole)), c.whole);
    EXPECT_EQ(static_cast<bool>(PlayedSound(c.played, sound, Extent::Beginning)), c.beginning);
  }
}

TEST(PlayedSoundTest, RefusesAnExpectedSoundThatStartsWithSilence) {
  EXPECT_FALSE(PlayedSound({0, 0.5f}, {0, 0.5f}, Extent::Whole));
  EXPECT_FALSE(PlayedSound({0.5f}, {}, Extent::Whole));
}

}  // namespace
}  // namespace tolvane::testing
