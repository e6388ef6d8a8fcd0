// The factories of the recognizers, one per format, each in a file of its own.
#pragma once

#include <memory>

#include "plugin/sound_recognizer.h"

namespace tolvane {

std::unique_ptr<SoundRecognizer> MakeWaveRecognizer();
std::unique_ptr<SoundRecognizer> MakeRifxRecognizer();
std::unique_ptr<SoundRecognizer> MakeRf64Recognizer();
std::unique_ptr<SoundRecognizer> MakeBw64Recognizer();
std::unique_ptr<SoundRecognizer> MakeW64Recognizer();
std::unique_ptr<SoundRecognizer> MakeAiffRecognizer();
std::unique_ptr<SoundRecognizer> MakeAuRecognizer();
std::unique_ptr<SoundRecognizer> MakeVocRecognizer();
std::unique_ptr<SoundRecognizer> MakeCafRecognizer();
// Declines a source that ends within the first 42 bytes (tag, block header, STREAMINFO); one that
// ends inside a later metadata block gives a Truncated extent.
std::unique_ptr<SoundRecognizer> MakeFlacRecognizer();
std::unique_ptr<SoundRecognizer> MakeOggRecognizer();
std::unique_ptr<SoundRecognizer> MakeMp3Recognizer();
std::unique_ptr<SoundRecognizer> MakeMidiRecognizer();
std::unique_ptr<SoundRecognizer> MakeXmiRecognizer();
std::unique_ptr<SoundRecognizer> MakeMusRecognizer();
// Answers to WAD tags too: a lone sound must have constant leads at both ends, a lump named by a
// WAD's directory need not.
std::unique_ptr<SoundRecognizer> MakeDmxRecognizer();
std::unique_ptr<SoundRecognizer> MakeXmRecognizer();
// A module whose offset tables run past the source's end is still returned, as Truncated.
std::unique_ptr<SoundRecognizer> MakeItRecognizer();
std::unique_ptr<SoundRecognizer> MakeModRecognizer();
std::unique_ptr<SoundRecognizer> MakeSf2Recognizer();

}  // namespace tolvane
