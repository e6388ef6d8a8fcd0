// The find that Save and Play work on.
#pragma once

#include <QComboBox>

namespace tolvane {

/// The selected entry of the list of find numbers as a wave number: the
/// list is unsorted, so the entry at index k is find k + 1; 0 when nothing
/// is selected.
inline int SelectedWaveNumber(const QComboBox& waveNumbers) {
  return waveNumbers.currentIndex() + 1;
}

}  // namespace tolvane
