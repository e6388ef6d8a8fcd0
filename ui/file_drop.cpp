#include "file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace tolvane {

FileDrop::FileDrop(QWidget& window, std::function<bool()> canOpen,
                   std::function<void(const QString&)> open)
    : QObject(&window), canOpen_(std::move(canOpen)), open_(std::move(open)) {
  window.setAcceptDrops(true);
  window.installEventFilter(this);
}

QString FileDrop::DroppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl& url = data->urls().constFirst();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

bool FileDrop::eventFilter(QObject*, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  const QString file = DroppedFile(drop->mimeData());
  if (file.isEmpty() || !canOpen_()) {
    drop->ignore();
    return true;
  }
  drop->acceptProposedAction();
  // The file is opened after the drop has been answered: the application
  // it came from waits for that answer and must not wait for the search. A
  // search started in between (File > Open) makes the drop do nothing.
  if (type == QEvent::Drop) {
    QMetaObject::invokeMethod(
        this,
        [this, file] {
          if (canOpen_()) open_(file);
        },
        Qt::QueuedConnection);
  }
  return true;
}

}  // namespace tolvane
