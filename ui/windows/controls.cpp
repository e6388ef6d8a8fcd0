#include "controls.h"

#include <QApplication>
#include <QComboBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace tolvane {
namespace {

constexpr int kVisibleEntries = 10;

class ListBelowStyle final : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == QStyle::SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

/// Entries one line of text high, as the designed 13 pixels are at 96 dpi.
class CompactEntries final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), option.fontMetrics.height()};
  }
};

}  // namespace

void PressOnEnter(QPushButton& button) { button.setAutoDefault(true); }

void ShowFocusFromTheStart(QWidget& window) {
  // Qt clears the attribute whenever the window is activated or focus moves
  // by the mouse; it is set again each time.
  window.setAttribute(Qt::WA_KeyboardFocusChange);
  QObject::connect(qApp, &QApplication::focusChanged, &window, [&window](QWidget*, QWidget* now) {
    if (now != nullptr && now->window() == &window) {
      window.setAttribute(Qt::WA_KeyboardFocusChange);
      now->update();
    }
  });
}

void UseListBelow(QComboBox& list) {
  auto* style = new ListBelowStyle;
  style->setParent(&list);
  list.setStyle(style);
  list.setMaxVisibleItems(kVisibleEntries);
  list.setItemDelegate(new CompactEntries(&list));
}

}  // namespace tolvane
