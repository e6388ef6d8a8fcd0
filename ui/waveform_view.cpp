/*
 * Draws a find as one vertical line per pixel, from minimum and maximum values decoded once.
 * ShowFind fills columns_ or leaves it empty with a text in reason_, and paintEvent chooses
 * between picture and text by that alone. SetCursor only moves the marker and decodes nothing.
 */
#include "waveform_view.h"

#include <QPainter>
#include <algorithm>

namespace tolvane {
namespace {

// Decoded once per find at this many columns; any window width is drawn
// from them without decoding again.
constexpr int kColumns = 2048;

}  // namespace

WaveformView::WaveformView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Waveform"));
  setMinimumHeight(80);
  ShowFind({}, nullptr);
}

void WaveformView::ShowFind(const std::string& fileName, const FindDetails* find) {
  columns_.clear();
  cursor_.reset();
  present_ = 1;
  reason_ = QStringLiteral("No find selected.");
  if (find != nullptr) {
    // A decoding failure becomes the text shown in place of the picture and does not reach the
    // caller.
    try {
      columns_ = Waveform(fileName, *find, kColumns);
      reason_.clear();
      // With a dataSize of 1000 and a pastEnd of 250, present_ is 0.75 and the last quarter is
      // hatched as missing.
      if (find->pastEnd > 0 && find->dataSize && *find->dataSize > 0) {
        // The chunk's end, with the end of its data, lies past the file's.
        present_ = std::clamp(
            static_cast<double>(*find->dataSize - find->pastEnd) / *find->dataSize, 0.0, 1.0);
      }
    } catch (const std::exception& error) {
      reason_ = QStringLiteral("No picture: ") + QString::fromUtf8(error.what());
    }
  }
  update();
}

void WaveformView::SetCursor(std::optional<double> fraction) {
  if (fraction == cursor_) return;
  cursor_ = fraction;
  update();
}

void WaveformView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  if (columns_.empty()) {
    painter.setPen(palette().text().color());
    painter.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignCenter | Qt::TextWordWrap, reason_);
    return;
  }
  // At least one pixel, as the loop below divides by this number.
  const int pixels = std::max(1, static_cast<int>(width() * present_));
  if (pixels < width()) {
    const QRect missing(pixels, 0, width() - pixels, height());
    painter.fillRect(missing, QBrush(palette().mid().color(), Qt::BDiagPattern));
    painter.setPen(palette().text().color());
    painter.drawText(missing, Qt::AlignCenter, QStringLiteral("missing"));
  }
  const double middle = height() / 2.0;
  const double scale = (height() - 2) / 2.0;
  painter.setPen(palette().mid().color());
  painter.drawLine(0, static_cast<int>(middle), pixels, static_cast<int>(middle));
  painter.setPen(palette().highlight().color());
  // 64 bits wide, so that x * count is not computed in int.
  const auto count = static_cast<std::int64_t>(columns_.size());
  for (int x = 0; x < pixels; ++x) {
    // The columns that fall on pixel x; at least one, so that a short find
    // is stretched over the width.
    const auto first = static_cast<std::size_t>(x * count / pixels);
    // With 2048 columns on 512 pixels, pixel 1 covers columns 4 to 7; on 4096 pixels, pixels 0 and
    // 1 both show column 0.
    const auto last = std::max(first + 1, static_cast<std::size_t>((x + 1) * count / pixels));
    float low = columns_[first].min;
    float high = columns_[first].max;
    for (std::size_t c = first + 1; c < last; ++c) {
      low = std::min(low, columns_[c].min);
      high = std::max(high, columns_[c].max);
    }
    const auto y = [&](float sample) {
      // Widget y grows downwards, hence the subtraction. At height 102, sample 1 lands on y 1 and
      // sample -1 on y 101.
      return static_cast<int>(middle - std::clamp(sample, -1.0f, 1.0f) * scale);
    };
    painter.drawLine(x, y(high), x, y(low));
  }
  if (cursor_) {
    // The fraction counts over the whole width, missing part included; 1.0 is held on the last
    // pixel.
    const int x = std::min(width() - 1, static_cast<int>(*cursor_ * width()));
    painter.setPen(QPen(palette().text().color(), 2));
    painter.drawLine(x, 0, x, height());
  }
}

}  // namespace tolvane
