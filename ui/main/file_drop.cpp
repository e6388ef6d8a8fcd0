#include "file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace tolvane {

namespace {

/// What a drop carries: the one local file, or why it is none.
struct Dropped {
  QString file;
  QString refusal;
};

Dropped WhatIsDropped(const QList<QUrl>& urls) {
  if (urls.size() != 1) {
    return {{},
            QStringLiteral("%1 items were dropped: drop one file to search it.").arg(urls.size())};
  }
  const QUrl& url = urls.constFirst();
  if (!url.isLocalFile()) {
    return {
        {},
        url.toDisplayString() + QStringLiteral(": not a local file; drop a file to search it.")};
  }
  return {url.toLocalFile(), {}};
}

}  // namespace

FileDrop::FileDrop(QWidget& window, std::function<bool()> canOpen,
                   std::function<void(const QString&)> open,
                   std::function<void(const QString&)> refuse)
    : QObject(&window),
      canOpen_(std::move(canOpen)),
      open_(std::move(open)),
      refuse_(std::move(refuse)) {
  window.setAcceptDrops(true);
  window.installEventFilter(this);
}

bool FileDrop::eventFilter(QObject*, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  const QMimeData* data = drop->mimeData();
  if (data == nullptr || !data->hasUrls() || data->urls().isEmpty() || !canOpen_()) {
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
        [this, dropped = WhatIsDropped(data->urls())] {
          if (!canOpen_()) return;
          if (dropped.file.isEmpty()) {
            refuse_(dropped.refusal);
          } else {
            open_(dropped.file);
          }
        },
        Qt::QueuedConnection);
  }
  return true;
}

}  // namespace tolvane
