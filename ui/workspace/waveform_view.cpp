#include "waveform_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace tolvane {
namespace {

// Decoded once per find at this many columns; any window width is drawn
// from them without decoding again.
constexpr int kColumns = 2048;

// One band per channel up to this many (7.1); more share one.
constexpr int kMaxTraces = 8;

}  // namespace

WaveformView::WaveformView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Waveform"));
  setMinimumHeight(80);
  ShowFind({}, nullptr);
}

void WaveformView::ShowNothing(const QString& reason) {
  traces_.clear();
  cursor_.reset();
  present_ = 1;
  reason_ = reason;
  update();
}

void WaveformView::ShowFind(const std::string& fileName, const FindDetails* find) {
  ShowNothing(QStringLiteral("No find selected."));
  if (find != nullptr) {
    try {
      traces_ = Waveform(fileName, *find, kColumns, kMaxTraces);
      reason_.clear();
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

void WaveformView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || traces_.empty() || !clicked_) {
    QWidget::mousePressEvent(event);
    return;
  }
  clicked_(std::clamp(event->position().x() / width(), 0.0, present_));
}

void WaveformView::SetCursor(std::optional<double> fraction) {
  if (fraction == cursor_) return;
  cursor_ = fraction;
  update();
}

void WaveformView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  if (traces_.empty()) {
    painter.setPen(palette().text().color());
    painter.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignCenter | Qt::TextWordWrap, reason_);
    return;
  }
  const int pixels = std::max(1, static_cast<int>(width() * present_));
  if (pixels < width()) {
    const QRect missing(pixels, 0, width() - pixels, height());
    painter.fillRect(missing, QBrush(palette().mid().color(), Qt::BDiagPattern));
    painter.setPen(palette().text().color());
    painter.drawText(missing, Qt::AlignCenter, QStringLiteral("missing"));
  }
  const int bands = static_cast<int>(traces_.size());
  for (int band = 0; band < bands; ++band) {
    const int top = band * height() / bands;
    PaintTrace(painter, traces_[static_cast<std::size_t>(band)], top,
               (band + 1) * height() / bands - top, pixels);
  }
  if (cursor_) {
    const int x = std::min(width() - 1, static_cast<int>(*cursor_ * width()));
    painter.setPen(QPen(palette().text().color(), 2));
    painter.drawLine(x, 0, x, height());
  }
}

void WaveformView::PaintTrace(QPainter& painter, const WaveformTrace& trace, int top, int height,
                              int pixels) const {
  if (trace.empty()) return;
  const double middle = top + height / 2.0;
  const double scale = (height - 2) / 2.0;
  painter.setPen(palette().mid().color());
  painter.drawLine(0, static_cast<int>(middle), pixels, static_cast<int>(middle));
  painter.setPen(palette().highlight().color());
  const auto count = static_cast<std::int64_t>(trace.size());
  const auto y = [&](float sample) {
    return static_cast<int>(middle - std::clamp(sample, -1.0f, 1.0f) * scale);
  };
  if (count < pixels) {
    // Fewer columns than pixels (a short find, or a wide window): a line
    // from each column's middle to the next one's, across each one's range.
    QPoint before;
    for (std::int64_t c = 0; c < count; ++c) {
      const WaveformColumn& column = trace[static_cast<std::size_t>(c)];
      const auto x = static_cast<int>((2 * c + 1) * pixels / (2 * count));
      const QPoint at(x, y((column.min + column.max) / 2));
      if (c > 0) painter.drawLine(before, at);
      painter.drawLine(x, y(column.max), x, y(column.min));
      before = at;
    }
    return;
  }
  float lastLow = 0;
  float lastHigh = 0;
  for (int x = 0; x < pixels; ++x) {
    // The columns that fall on pixel x.
    const auto first = static_cast<std::size_t>(x * count / pixels);
    const auto last = std::max(first + 1, static_cast<std::size_t>((x + 1) * count / pixels));
    float low = trace[first].min;
    float high = trace[first].max;
    for (std::size_t c = first + 1; c < last; ++c) {
      low = std::min(low, trace[c].min);
      high = std::max(high, trace[c].max);
    }
    // Reaching to the pixel before: one line through the samples, no dots.
    const float from = x > 0 ? std::min(low, lastHigh) : low;
    const float to = x > 0 ? std::max(high, lastLow) : high;
    lastLow = low;
    lastHigh = high;
    painter.drawLine(x, y(to), x, y(from));
  }
}

}  // namespace tolvane
