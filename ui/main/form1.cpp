/*
 * Builds the main window and lets two callers reach the same command objects: its own menu items
 * and buttons, and the Finds window through the FindList methods. A caller sets errorFiles_ before
 * it starts a search, a save or playback, so that the error box can name the files involved.
 * Results come back through ShowFinds, SetBusy and RecordSaved, which update ComboBox1, busy_ and
 * saved_ and pass the change on to the Finds window if it exists.
 */
#include "form1.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>
#include <cerrno>

#include "file_drop.h"
#include "io/io_codes.h"
#include "program.h"
#include "ui/commands/play_command.h"
#include "ui/commands/save_all_command.h"
#include "ui/commands/save_command.h"
#include "ui/commands/search_status.h"
#include "ui/windows/controls.h"
#include "ui/windows/frame_placement.h"
#include "ui/windows/window_fit.h"
#include "ui/windows/window_layout.h"

namespace tolvane {
namespace {

QAction* AddItem(QWidget* menu, const char* name, const QString& caption) {
  QAction* item = menu->addAction(caption);
  item->setObjectName(QString::fromLatin1(name));
  return item;
}

QPushButton* AddButton(QWidget* parent, const char* name, const QRect& geometry,
                       const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  PressOnEnter(*button);
  return button;
}

}  // namespace

TForm1::TForm1(Program& program)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      program_(program),
      listed_(program.State().Waves) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Tolvane! V" TOLVANE_VERSION));
  setFont(WindowFont());

  auto* client = new QWidget(this);
  setCentralWidget(client);
  QLabel* label1 = AddLabel(client, "Label1", {8, 16}, QStringLiteral("File:"));
  Label2 = AddLabel(client, "Label2", {32, 16}, QStringLiteral("none"));
  KeepClearOf(*Label2, *label1);
  QLabel* label3 = AddLabel(client, "Label3", {8, 32}, QStringLiteral("Number of wavs:"));
  Label4 = AddLabel(client, "Label4", {96, 32}, QStringLiteral("0"));
  KeepClearOf(*Label4, *label3);
  ComboBox1 = new QComboBox(client);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->setGeometry(96, 60, 73, 21);
  UseListBelow(*ComboBox1);
  AddLabel(client, "Label5", {8, 64}, QStringLiteral("Wav number:"));
  playbutton = AddButton(client, "playbutton", {8, 112, 75, 25}, QStringLiteral("Play"));
  savebutton = AddButton(client, "savebutton", {96, 112, 75, 25}, QStringLiteral("Save"));

  QMenuBar* mainMenu1 = menuBar();
  mainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  QMenu* file = mainMenu1->addMenu(QStringLiteral("&File"));
  file->menuAction()->setObjectName(QStringLiteral("m1"));
  me1p1 = AddItem(file, "me1p1", QStringLiteral("&Open"));
  QAction* me1p2 = AddItem(file, "me1p2", QStringLiteral("&Close"));
  QAction* me1p4 = AddItem(file, "me1p4", QStringLiteral("&Finds..."));
  meSaveAll = AddItem(file, "meSaveAll", QStringLiteral("Save &all..."));
  QAction* me1p3 = AddItem(file, "me1p3", QStringLiteral("E&xit"));
  QMenu* method = mainMenu1->addMenu(QStringLiteral("&Search method"));
  method->menuAction()->setObjectName(QStringLiteral("me2"));
  // An exclusive group marks the item clicked with a radio dot and unmarks
  // the other; clicking the marked one keeps it marked.
  auto* methods = new QActionGroup(this);
  me2p1 = methods->addAction(AddItem(method, "me2p1", QStringLiteral("&original")));
  QAction* me2p2 = methods->addAction(AddItem(method, "me2p2", QStringLiteral("&alternate")));
  me2p1->setCheckable(true);
  me2p2->setCheckable(true);
  me2p1->setChecked(true);
  // Not methods: choices beside either, off at start.
  method->addSeparator();
  meFormats = AddItem(method, "meFormats", QStringLiteral("All sound &formats"));
  meFormats->setCheckable(true);
  meCompressed = AddItem(method, "meCompressed", QStringLiteral("Inside &compressed data"));
  meCompressed->setCheckable(true);
  QAction* me3 = AddItem(mainMenu1, "me3", QStringLiteral("&About..."));

  OpenDialog1 = new FileDialog(FileDialog::Kind::Open, program.FileDialogs(), this, "OpenDialog1");
  SaveDialog1 = new FileDialog(FileDialog::Kind::Save, program.FileDialogs(), this, "SaveDialog1");

  // A font wider than the design's widens the window rather than cut a text
  // or a menu title off.
  FixClientSize(*client, {185, 144});
  client->setFixedWidth(std::max(client->width(), mainMenu1->sizeHint().width()));
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  ShowFocusFromTheStart(*this);
  MoveFrame(*this, {200, 108});
  UpdateCommands();

  ScanState& state = program.State();
  // FindsDisplay is a private base, so the conversion is allowed only inside this class.
  // std::make_unique would not compile if it were given *this for that parameter; BusyState is a
  // public base and needs no such reference.
  FindsDisplay& display = *this;
  open_ = std::make_unique<OpenCommand>(state, *OpenDialog1, *me2p1, *meFormats, *meCompressed,
                                        listed_, program.Form3(), display, *this);
  save_ = std::make_unique<SaveCommand>(state, *OpenDialog1, *SaveDialog1, *ComboBox1, listed_,
                                        program.Form4());
  play_ = std::make_unique<PlayCommand>(state, *OpenDialog1, *ComboBox1, listed_, program.Form4());
  saveAll_ = std::make_unique<SaveAllCommand>(state, program.FileDialogs(), *this, *OpenDialog1,
                                              listed_, *this);
  const auto recordSaved = [this](int number, const std::string& path) {
    RecordSaved(number, path);
  };
  save_->OnSaved(recordSaved);
  saveAll_->OnSaved(recordSaved);
  // findsWindow_ is read at each call, because the window is made later, at the first File >
  // Finds..., or never.
  play_->OnChange([this] {
    if (findsWindow_ != nullptr) findsWindow_->FollowPlayback();
  });

  // The click handlers have no Guard of their own, so they are connected through the error box;
  // OpenFile and Open, which are called directly, wrap their commands in Guard.
  ErrorBox& errors = program.Errors();
  errors.Connect(me1p1, &QAction::triggered, this, &TForm1::me1p1Click);
  errors.Connect(me1p2, &QAction::triggered, this, &TForm1::me1p2Click);
  errors.Connect(me1p3, &QAction::triggered, this, &TForm1::me1p3Click);
  errors.Connect(me1p4, &QAction::triggered, this, &TForm1::me1p4Click);
  errors.Connect(meSaveAll, &QAction::triggered, this, &TForm1::meSaveAllClick);
  errors.Connect(me3, &QAction::triggered, this, &TForm1::me3Click);
  errors.Connect(playbutton, &QPushButton::clicked, this, &TForm1::playbuttonClick);
  errors.Connect(savebutton, &QPushButton::clicked, this, &TForm1::savebuttonClick);
  // Evaluated when the error box calls it, so the answer follows the command that set errorFiles_
  // last.
  errors.SetFiles([this] {
    return errorFiles_ ? errorFiles_() : CommandFiles{OpenDialog1->LocalFileName(), {}};
  });
  // A file dropped here is opened as File > Open opens a chosen one, never
  // while busy; anything else is refused.
  new FileDrop(
      *this, [this] { return !IsBusy(); }, [this](const QString& file) { DropFile(file); },
      [this](const QString& refusal) { program_.Errors().Refuse(refusal); });
}

TForm1::~TForm1() = default;

bool TForm1::PlayerOpen() const { return play_->PlayerOpen(); }

const MediaPlayer& TForm1::Player() const { return play_->Player(); }

void TForm1::OpenFile(const QString& fileName) {
  if (IsBusy()) return;
  errorFiles_ = nullptr;
  // Must come before Run: the sound is stopped and the search count noted while the old list still
  // stands.
  SearchStarts();
  program_.Errors().Guard([&] { open_->Run(fileName); });
}

void TForm1::me1p1Click() {
  errorFiles_ = nullptr;
  SearchStarts();
  open_->Run();
}

void TForm1::DropFile(const QString& fileName) {
  const QFileInfo file(fileName);
  if (file.exists() && !file.isDir() && file.isReadable()) {
    OpenFile(fileName);
    return;
  }
  // The error a search of it would meet, without the search that would
  // empty the list.
  const std::string name = QFile::encodeName(fileName).toStdString();
  // The name is captured by value because errorFiles_ outlives this call. It has to be the dropped
  // file's, as OpenDialog1 still holds the name chosen before.
  errorFiles_ = [name] { return CommandFiles{name, {}}; };
  // The order decides the message: a missing file is tested first, and a folder gives EISDIR even
  // if it is unreadable too, which leaves EACCES for an existing file that cannot be read.
  const int error = !file.exists() ? ENOENT : file.isDir() ? EISDIR : EACCES;
  program_.Errors().Guard([&] { throw IoError(IoCodeForErrno(error, name)); });
}

void TForm1::SearchStarts() {
  // The list the sound belongs to is about to go.
  play_->Stop();
  // Noted now because UpdateCommands leaves the method items enabled during a search; ShowFinds
  // then reports the method the search started with.
  originalSearch_ = me2p1->isChecked();
  // ShowFinds compares this with the count after the command. Were it stale, say 4 noted and 5
  // reached since, an Open that failed before searching would leave 5, and the difference would
  // pass for a search that ran.
  searchesBefore_ = listed_.Searches();
}

void TForm1::me1p2Click() {
  play_->Stop();
  ShowFileName(QStringLiteral("none"));
  ShowFinds(0);
}

// The text is set first, as the test for the tool tip reads the label's geometry. right() is the
// last pixel column inside the label: from 32 in a client 185 wide, a label 153 wide ends at 184
// and gets no tip, while one 154 wide ends at 185 and does.
void TForm1::ShowFileName(const QString& text) {
  SetLabelText(*Label2, text);
  // A path longer than the window is cut off at its edge; its tool tip
  // shows it whole.
  Label2->setToolTip(Label2->geometry().right() >= centralWidget()->width() ? text : QString());
}

void TForm1::me1p3Click() { close(); }

void TForm1::me1p4Click() {
  if (findsWindow_ == nullptr) {
    findsWindow_ = new FindsWindow(*this, *this);
    connect(ComboBox1, &QComboBox::currentIndexChanged, findsWindow_, &FindsWindow::FollowList);
    PlaceBeside(*findsWindow_, *this);
  }
  findsWindow_->show();
  findsWindow_->raise();
  findsWindow_->activateWindow();
}

void TForm1::meSaveAllClick() {
  // A function and not a value, since the folder may change while Run is under way and has to be
  // read when the error box asks.
  errorFiles_ = [this] { return SaveAllFiles(); };
  saveAll_->Run(SaveAllCommand::Folders::Flat);
}

CommandFiles TForm1::SaveAllFiles() const {
  return {OpenDialog1->LocalFileName(), QFile::encodeName(saveAll_->Folder()).toStdString()};
}

void TForm1::me3Click() { program_.Form2().exec(); }

void TForm1::savebuttonClick() {
  errorFiles_ = [this] { return SaveFiles(); };
  save_->Run(SaveCommand::Offer::LastName);
}

CommandFiles TForm1::SaveFiles() const {
  return {OpenDialog1->LocalFileName(), SaveDialog1->LocalFileName()};
}

void TForm1::playbuttonClick() {
  errorFiles_ = nullptr;
  play_->Run();
}

void TForm1::FormClose() { play_->Shutdown(); }

// Finds are numbered from 1 and saved_ is keyed by list index, so find 1 goes under 0. Saving a
// find again replaces its path.
void TForm1::RecordSaved(int number, const std::string& path) {
  saved_[number - 1] = path;
  if (findsWindow_ != nullptr) findsWindow_->ShowSaved(number - 1, path);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    // Set before FormClose, so that a further close event, even one that arrives while it runs,
    // does not shut the player down again.
    closed_ = true;
    program_.Errors().Guard([this] { FormClose(); });
  }
  if (busy_) {
    // The window stays on screen while the command runs to its end; the
    // event loop takes up the quit once the command has returned.
    event->ignore();
    QCoreApplication::exit(0);
    return;
  }
  event->accept();
}

void TForm1::ShowFinds(int count) {
  // Open shows its finds while busy; File > Close empties the list when not.
  SearchFacts facts;
  if (busy_) {
    const QFileInfo file(OpenDialog1->FileName());
    // Filled by position, so the order has to match SearchFacts. A file that is gone by now gets
    // size -1, which keeps it apart from an empty file of size 0.
    facts = {OpenDialog1->FileName(),
             originalSearch_ ? SearchMethod::Original : SearchMethod::Alternate,
             listed_.Scope(),
             open_->Found(),
             count,
             program_.State().StopRequested,
             listed_.Searches() == searchesBefore_,
             file.exists() ? file.size() : -1,
             program_.State().SizeAtStart,
             program_.State().SizeAtEnd};
  }
  // Qualified with the namespace because the member functions of the same names would hide the
  // free ones.
  searchStatus_ = tolvane::SearchStatus(facts);
  widerSearchHelps_ = tolvane::WiderSearchHelps(facts);
  SetLabelText(*Label4, QString::number(count));
  // Clearing and filling the box can emit currentIndexChanged, so FollowList may run while the
  // list is half changed. Refresh at the end brings the Finds window in line with the finished
  // list.
  ComboBox1->clear();
  saved_.clear();
  QStringList numbers;
  for (int number = 1; number <= count; ++number) numbers.append(QString::number(number));
  ComboBox1->addItems(numbers);
  ComboBox1->setCurrentIndex(count > 0 ? 0 : -1);
  // Only after the list is filled, since it reads the box's item count. During a search busy_
  // still holds Play and Save back until SetBusy(false) calls it again.
  UpdateCommands();
  if (findsWindow_ != nullptr) findsWindow_->Refresh();
}

void TForm1::SearchBegins() {
  if (findsWindow_ != nullptr) findsWindow_->SearchBegins(OpenDialog1->FileName());
}

void TForm1::SetBusy(bool busy) {
  busy_ = busy;
  UpdateCommands();
}

// Works everything out afresh from busy_ and the list, so it can be called after either changes,
// in any order. Exit stays enabled while busy, as closeEvent handles that case.
void TForm1::UpdateCommands() {
  const bool findsAvailable = !busy_ && ComboBox1->count() > 0;
  me1p1->setEnabled(!busy_);
  playbutton->setEnabled(findsAvailable);
  savebutton->setEnabled(findsAvailable);
  meSaveAll->setEnabled(findsAvailable);
  // Comes last because CommandsAvailable answers from playbutton, which has to be up to date when
  // the Finds window asks.
  if (findsWindow_ != nullptr) findsWindow_->UpdateCommands();
}

int TForm1::Count() const { return ComboBox1->count(); }

int TForm1::Current() const { return ComboBox1->currentIndex(); }

void TForm1::Select(int index) { ComboBox1->setCurrentIndex(index); }

bool TForm1::CommandsAvailable() const { return playbutton->isEnabled(); }

void TForm1::SetDialogOwner(QWidget& owner) {
  program_.Errors().SetOwner(&owner);
  OpenDialog1->SetOwner(&owner);
  SaveDialog1->SetOwner(&owner);
  saveAll_->SetOwner(owner);
}

// The Finds window must exist, as it is dereferenced without a test. Callers put Guard inside
// command, so that an error is handled before the owner goes back to the main window.
void TForm1::OverFinds(const std::function<void()>& command) {
  SetDialogOwner(*findsWindow_);
  // Back to this window also when command leaves by an exception.
  struct Back {
    TForm1& main;
    ~Back() { main.SetDialogOwner(main); }
  } const back{*this};
  command();
}

void TForm1::Play() { PlayFrom(0); }

void TForm1::PlayFrom(double seconds) {
  // Tested here as well, since a call from the Finds window does not pass through the button that
  // UpdateCommands disables.
  if (!CommandsAvailable()) return;
  errorFiles_ = nullptr;
  // The Finds window says when there is no sound output to play on.
  OverFinds([&] {
    program_.Errors().Guard([&] { play_->Run(seconds, PlayCommand::NoOutput::Report); });
  });
}

void TForm1::Stop() { play_->Stop(); }

void TForm1::SetVolume(double volume) { play_->SetVolume(volume); }

void TForm1::Open() {
  if (IsBusy()) return;
  OverFinds([this] { program_.Errors().Guard([this] { me1p1Click(); }); });
}

// Turns a find number into a list index: find 3 is index 2, and 0 becomes -1.
int TForm1::Playing() const { return play_->Playing() - 1; }

double TForm1::PlayedSeconds() const { return play_->Player().Position(); }

void TForm1::Save() {
  if (!CommandsAvailable()) return;
  errorFiles_ = [this] { return SaveFiles(); };
  OverFinds([this] { program_.Errors().Guard([&] { save_->Run(SaveCommand::Offer::FindName); }); });
}

void TForm1::SaveAll(bool keepFolders) {
  if (!CommandsAvailable()) return;
  errorFiles_ = [this] { return SaveAllFiles(); };
  const auto folders = keepFolders ? SaveAllCommand::Folders::Kept : SaveAllCommand::Folders::Flat;
  OverFinds([&] { program_.Errors().Guard([&] { saveAll_->Run(folders); }); });
}

void TForm1::SaveRepaired() {
  if (!CommandsAvailable()) return;
  errorFiles_ = [this] { return SaveFiles(); };
  OverFinds([this] {
    program_.Errors().Guard([&] { save_->RunRepaired(SaveCommand::Offer::FindName); });
  });
}

void TForm1::SearchWithoutLimits() {
  if (IsBusy()) return;
  errorFiles_ = nullptr;
  SearchStarts();
  OverFinds([this] { program_.Errors().Guard([&] { open_->RunWithoutLimits(); }); });
}

void TForm1::SaveSelected(const std::vector<int>& indexes, bool keepFolders) {
  if (!CommandsAvailable()) return;
  std::vector<int> numbers;
  // Indexes 0 and 4 become find numbers 1 and 5.
  for (const int index : indexes) numbers.push_back(index + 1);
  errorFiles_ = [this] { return SaveAllFiles(); };
  const auto folders = keepFolders ? SaveAllCommand::Folders::Kept : SaveAllCommand::Folders::Flat;
  // The lambdas hold numbers by reference, which works because OverFinds runs them before it
  // returns.
  OverFinds([&] { program_.Errors().Guard([&] { saveAll_->RunSelected(numbers, folders); }); });
}

std::string TForm1::SearchedFile() const { return OpenDialog1->LocalFileName(); }

}  // namespace tolvane
