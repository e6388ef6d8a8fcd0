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
  /// Makes window (which owns the new object) take drops of files and
  /// addresses: exactly one local file passes its full path to open, anything
  /// else (several, an address that is no local file) a sentence saying why
  /// to refuse; both from the event loop once the drop has been answered.
  /// While canOpen() is false a drag is refused, so the pointer shows that
  /// nothing would happen, and a drop does nothing.
  FileDrop(QWidget& window, std::function<bool()> canOpen, std::function<void(const QString&)> open,
           std::function<void(const QString&)> refuse);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<bool()> canOpen_;
  std::function<void(const QString&)> open_;
  std::function<void(const QString&)> refuse_;
};

}  // namespace tolvane
