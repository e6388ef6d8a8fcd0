// Opening a file by dropping it on a window, as file managers offer.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

namespace tolvane {

class FileDrop final : public QObject {
 public:
  /// Makes window (which owns the new object) accept a drop of exactly one
  /// local file and pass its full path to open, from the event loop once the
  /// drop has been answered. While canOpen() is false a drag is refused, so
  /// the pointer shows that nothing would happen, and a drop does nothing.
  FileDrop(QWidget& window, std::function<bool()> canOpen,
           std::function<void(const QString&)> open);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// The one local file that data carries; empty for anything else.
  static QString DroppedFile(const QMimeData* data);

  std::function<bool()> canOpen_;
  std::function<void(const QString&)> open_;
};

}  // namespace tolvane
