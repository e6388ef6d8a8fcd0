#include "play_command.h"

#include "selected_find.h"

namespace tolvane {
namespace {

// Often enough for a position bar to move smoothly, seldom enough to cost
// nothing.
constexpr std::chrono::milliseconds kWatchInterval{40};

}  // namespace

PlayCommand::PlayCommand(ScanState& state, const FileDialog& openDialog,
                         const QComboBox& waveNumbers, const ListedFinds& listed,
                         TForm4& pleaseWait)
    : state_(state),
      openDialog_(openDialog),
      waveNumbers_(waveNumbers),
      listed_(listed),
      pleaseWait_(pleaseWait) {
  watch_.setInterval(kWatchInterval);
  QObject::connect(&watch_, &QTimer::timeout, &watch_, [this] {
    if (player_.Finished()) {
      Stop();
    } else if (changed_) {
      changed_();
    }
  });
}

void PlayCommand::Run(double from, NoOutput noOutput) {
  const int number = SelectedWaveNumber(waveNumbers_);
  std::string copy;
  {
    const ShownWhile pleaseWait(pleaseWait_);
    PumpEvents();
    // The player may still hold the file that the copy rewrites.
    if (playerOpen_) Stop();
    PumpEvents();
    copy = tempDir_.FilePath("temp" + std::string(FormatExtension(listed_.Format(number))));
    ExtractListed(state_, openDialog_.LocalFileName(), listed_, number, copy);
  }
  PumpEvents();
  // What the player cannot play is silence, not an error for the user:
  // whatever fails here (MediaError above all) is swallowed.
  std::string noDevice;
  try {
    player_.SetFileName(copy);
    player_.Open(listed_.Scope().allFormats ? SoundKinds::Any : SoundKinds::Waves);
    player_.SkipTo(from);
    player_.Play();
    playerOpen_ = true;
    playing_ = number;
    watch_.start();
  } catch (const NoAudioOutput& error) {
    noDevice = error.what();
  } catch (const std::exception&) {
  }
  if (changed_) changed_();
  if (!noDevice.empty() && noOutput == NoOutput::Report) {
    throw std::runtime_error("Cannot play: " + noDevice +
                             ". The environment variable SDL_AUDIODRIVER may choose another "
                             "audio driver (pulseaudio, pipewire or alsa)");
  }
}

void PlayCommand::Stop() noexcept {
  watch_.stop();
  const bool wasPlaying = playing_ != 0;
  player_.Close();
  playing_ = 0;
  if (wasPlaying && changed_) changed_();
}

void PlayCommand::Shutdown() noexcept {
  watch_.stop();
  playing_ = 0;
  if (playerOpen_) player_.Close();
  // With the directory, and the leftovers of copies that crashed. What is
  // missing or cannot be deleted is left alone without a word.
  tempDir_.Remove();
}

}  // namespace tolvane
