// How the windows' controls behave at the keyboard and how the list drops
// down, the same on every desktop and style.
#pragma once

class QComboBox;
class QPushButton;
class QWidget;

namespace tolvane {

/// Enter (and Return) on the focused button presses it, as Space does. Qt
/// does this by itself only for buttons in a dialog.
void PressOnEnter(QPushButton& button);

/// The focused control shows its focus mark as soon as the window opens,
/// not only after the first Tab.
void ShowFocusFromTheStart(QWidget& window);

/// The list drops down below its box, about ten entries high and
/// scrolling, with entries as close as the font allows to 13 pixels at
/// 96 dpi; some styles would otherwise open it over the box, as tall as the
/// screen for a long list.
void UseListBelow(QComboBox& list);

}  // namespace tolvane
