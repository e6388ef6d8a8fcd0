// The one place where an error that leaves a command is caught: it is shown
// in the error box and the program goes on. Nothing may reach Qt, which
// ends the program on an exception thrown through an event handler.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "base/explain.h"
#include "dialogs.h"

namespace tolvane {

class ErrorBox {
 public:
  /// caption: the application's title (ApplicationTitleOf).
  ErrorBox(Dialogs& dialogs, QString caption);

  /// The window the box is centred over from now on (the main window, once
  /// it exists); before, the box is centred on the screen.
  void SetOwner(QWidget* owner) { owner_ = owner; }

  /// The files the command under way works on, asked when an error is
  /// shown; none until set.
  void SetFiles(std::function<CommandFiles()> files) { files_ = std::move(files); }

  /// Runs handler. Whatever it throws ends it there and is shown: a
  /// tolvane::Error or any other std::exception by its text with the closing
  /// full stop of MessageText(), anything else as "Unbekannter Fehler.". A
  /// tolvane::Error gets an explanation in plain English naming the file
  /// concerned and the cause (Explain(), with the files SetFiles() gives).
  void Guard(const std::function<void()>& handler) noexcept;

  /// Shows why something the user gave is not taken: text in plain English.
  void Refuse(const QString& text);

  /// Runs handler under Guard() whenever sender emits signal.
  template <class Sender, class Signal, class Receiver>
  void Connect(Sender* sender, Signal signal, Receiver* receiver, void (Receiver::*handler)()) {
    QObject::connect(sender, signal, receiver,
                     [this, receiver, handler] { Guard([=] { (receiver->*handler)(); }); });
  }

 private:
  Dialogs& dialogs_;
  QString caption_;
  QWidget* owner_ = nullptr;
  std::function<CommandFiles()> files_;
};

}  // namespace tolvane
