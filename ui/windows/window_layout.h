// The windows' common look: their font, labels that size themselves to
// their text, and client areas that never cut a text off.
#pragma once

#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

namespace tolvane {

/// "MS Sans Serif" at 11 pixels, the font the windows are laid out for;
/// where it is missing, a face of Arial's metrics at the same size, and
/// only without one of those the system's sans-serif font.
QFont WindowFont();

/// A label named name at pos on parent, sized to its text.
QLabel* AddLabel(QWidget* parent, const char* name, QPoint pos, const QString& text);

/// Changes the text and resizes the label to it, as all labels here do.
void SetLabelText(QLabel& label, const QString& text);

/// Moves label right of before when before's text (in a font wider than
/// the design's) would otherwise run into it; keeps its position otherwise.
void KeepClearOf(QLabel& label, const QWidget& before);

/// Gives client the designed size, widened (never narrowed) as far as its
/// controls reach plus a small margin, so that no text is cut off.
void FixClientSize(QWidget& client, QSize designed);

}  // namespace tolvane
