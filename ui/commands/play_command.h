// Play: copies the selected find to "temp.wav" in this copy's private
// directory (a sound of another format to "temp" with its extension) and
// plays it; and the main window's shutdown step that releases
// both. The player and PlayerOpen live here, as nothing else touches them.
#pragma once

#include <QTimer>
#include <functional>
#include <string>

#include "engine/scan_state.h"
#include "listed_finds.h"
#include "media/media_player.h"
#include "private_temp_dir.h"
#include "ui/windows/file_dialog.h"
#include "ui/windows/form4.h"

class QComboBox;

namespace tolvane {

class PlayCommand {
 public:
  /// The source is the file chosen last in openDialog; the arguments must
  /// outlive the command; pleaseWait is used only by Run.
  PlayCommand(ScanState& state, const FileDialog& openDialog, const QComboBox& waveNumbers,
              const ListedFinds& listed, TForm4& pleaseWait);

  /// What Run() does when no sound output can be had: keep silent, as the
  /// main window's Play always has, or say so.
  enum class NoOutput { Silent, Report };

  /// playbuttonClick, the sound starting from seconds into it. A copy that
  /// fails leaves as an error; what the player cannot play is silence
  /// without a message, except that with NoOutput::Report a missing sound
  /// output leaves as an error that says why and what to try.
  void Run(double from = 0, NoOutput noOutput = NoOutput::Silent);
  /// Stops the sound at once and releases the device; nothing happens when
  /// nothing plays. A sound that plays to its end is stopped so by itself
  /// within a few tens of milliseconds: no device streams silence after it.
  void Stop() noexcept;
  /// The loudness of what plays, now and from now on: 0 to 1 (as decoded).
  void SetVolume(double volume) { player_.SetVolume(volume); }
  /// FormClose's steps: closes the player if PlayerOpen, then deletes the
  /// copy with its directory. Silent: what cannot be deleted stays.
  void Shutdown() noexcept;

  /// Whether the player may hold the copy: false until the first
  /// successful open and play, then true for good.
  bool PlayerOpen() const { return playerOpen_; }
  /// MediaPlayer1.
  const MediaPlayer& Player() const { return player_; }

  /// The wave number of the find that plays now; 0 when none does.
  int Playing() const { return playing_; }
  /// Called whenever the sound starts, moves on (a few tens of times a
  /// second) or stops: who shows what plays follows from Playing() and
  /// Player().Position().
  void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }

 private:
  ScanState& state_;
  const FileDialog& openDialog_;
  const QComboBox& waveNumbers_;
  const ListedFinds& listed_;
  TForm4& pleaseWait_;
  MediaPlayer player_;
  bool playerOpen_ = false;
  int playing_ = 0;
  /// Follows the sound while one plays, and ends it when it has played.
  QTimer watch_;
  std::function<void()> changed_;
  PrivateTempDir tempDir_;
};

}  // namespace tolvane
