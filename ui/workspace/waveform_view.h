// The picture of one find's samples below the Finds window's table: the
// lowest and highest sample of each pixel column, one band per channel, or
// why there is none; and where the sound plays. A click plays the find from
// there.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "media/find_sound.h"

class QPainter;

namespace tolvane {

class WaveformView final : public QWidget {
 public:
  explicit WaveformView(QWidget* parent);

  /// Decodes find in fileName into the picture at once (bounded memory);
  /// nullptr or a find that cannot be decoded shows a reason instead.
  void ShowFind(const std::string& fileName, const FindDetails* find);
  /// No picture, and reason instead.
  void ShowNothing(const QString& reason);

  /// The picture's traces, one per channel up to 8 channels, else one of
  /// them all; each at a fixed resolution that painting maps onto the
  /// pixels, in a band of its own. Empty when Reason() says why there is none.
  const std::vector<WaveformTrace>& Traces() const { return traces_; }
  const QString& Reason() const { return reason_; }
  /// The part of the width the picture takes: the share of the find's
  /// sound that the file holds. A truncated find's missing rest is drawn as
  /// missing, so the picture has the find's real length; 1 for a whole one.
  double Present() const { return present_; }

  /// Marks where the sound plays, as a fraction of the picture from its
  /// left edge; nullopt takes the mark away. A new find takes it away too.
  void SetCursor(std::optional<double> fraction);
  std::optional<double> Cursor() const { return cursor_; }

  /// Called with the fraction of the find's length where the picture was
  /// clicked, within the part the file holds.
  void OnClick(std::function<void(double fraction)> clicked) { clicked_ = std::move(clicked); }

  QSize sizeHint() const override { return {480, 120}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void PaintTrace(QPainter& painter, const WaveformTrace& trace, int top, int height,
                  int pixels) const;

  std::vector<WaveformTrace> traces_;
  QString reason_;
  std::optional<double> cursor_;
  double present_ = 1;
  std::function<void(double fraction)> clicked_;
};

}  // namespace tolvane
