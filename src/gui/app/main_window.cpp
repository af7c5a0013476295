#include "gui/app/main_window.h"
#include "gui/widgets/std_text.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include "core/editor/capcodes.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/language_logo.h"
#include "core/editor/options.h"
#include "core/editor/prompts.h"
#include "core/editor/startup.h"
#include "gui/editor/layout.h"
#include "gui/pages/bound_controls.h"
#include "core/files/table_file.h"
#include "core/image/default_images.h"
#include "platform/boards/board_kinds.h"
#include "core/messages.h"
#include "gui/link/connection_monitor.h"
#include "gui/link/production_record.h"
#include "gui/link/transfer_runner.h"
#include "platform/files/system_files.h"
#include "gui/widgets/snap_slider.h"
#include "gui/widgets/splash_about.h"

namespace ql480::gui {

namespace {

// The caption the window is designed with, and the one start-up gives it.
const QString kDesignCaption = QStringLiteral("QL480 Pager Programmer V5.5");
QString linkCaption(BoardKind kind) {
    return QStringLiteral("Kestrovane ") + qs(std::string(boardKindRow(kind).captionWord)) + QString::fromLatin1(kVersionTag);
}

bool showsConnectionLine(BoardKind kind) { return boardKindRow(kind).detection == Detection::AdapterPoll; }

}  // namespace

MainWindow::MainWindow(MainWindowConfig config, MessageSink* sink, QWidget* parent)
    : QMainWindow(parent),
      config_(std::move(config)),
      document_(*config_.pagerModel, config_.settings),
      state_(document_.state()),
      promptBoxes_(document_),
      ownSink_(sink ? nullptr : std::make_unique<BoxMessageSink>(this)),
      heldSink_(sink ? *sink : *ownSink_),
      sink_(&heldSink_),
      op_(*sink_) {
    setObjectName(QStringLiteral("MainWindow"));
    setCaption(kDesignCaption);
    programFolder_ = config_.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : config_.programFolder;
    state_.settings = config_.settings;
    // The window is designed with the RD key box on its "RD Key Pager Off" binding; start-up
    // switches it when the site asks for the switch alert.
    SiteSettings design = state_.settings;
    design.rdKeySwitchAlert = false;
    state_.settings = design;
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    buildMenus();
    buildShell();
    state_.settings = config_.settings;
    designSize_ = QSize(kDesignWidth, kDesignHeight);
    resize(kDesignWidth, kDesignHeight + menuBar()->sizeHint().height());
    // Combo boxes keep their height when the window shrinks, and the selectors sit right below
    // their labels at the design size: the window does not shrink below it.
    setMinimumSize(size());
    qApp->installEventFilter(this);
    // A message held at start-up is shown over the window, with the splash out of its way.
    heldSink_.beforeFirst = [this] {
        if (splash_) splash_->close();
    };
    // What the document reports is shown to the operator; what it changed is shown on the pages.
    connect(&document_, &ConfigurationDocument::reported, this,
            [this](const Outcome& o) { sink_->message(qs(o.message), o.icon); });
    connect(&document_, &ConfigurationDocument::imageReplaced, this, &MainWindow::showWholeImage);
    connect(&document_, &ConfigurationDocument::modifiedChanged, this, &QWidget::setWindowModified);
    if (!config_.windowStateFile.isEmpty())
        lastFolder_ = QSettings(config_.windowStateFile, QSettings::IniFormat).value(QStringLiteral("Dialogs/LastFolder")).toString();
}

MainWindow::~MainWindow() {
    if (qApp) qApp->removeEventFilter(this);
}

const Setting* MainWindow::settingOf(const QWidget* control) const {
    for (const BoundControls* bound : pageBoundControls())
        if (const Setting* row = bound->rowOf(control)) return row;
    return nullptr;
}

std::array<BoundControls*, 4> MainWindow::pageBoundControls() const {
    return {&codesPage_->bound(), &statusPage_->bound(), &promptsPage_->bound(), &sourcePage_->bound()};
}

QAction* MainWindow::action(const QString& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::buildMenus() {
    auto add = [this](QMenu* menu, const QString& name, const QString& text, const QKeySequence& key,
                      void (MainWindow::*slot)()) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        actions_[name] = a;
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("menuFile"));
    add(file, QStringLiteral("actionNew"), QStringLiteral("New"), QKeySequence(Qt::CTRL | Qt::Key_N), &MainWindow::actionNew);
    add(file, QStringLiteral("actionOpen"), QStringLiteral("Open"), QKeySequence(Qt::CTRL | Qt::Key_O), &MainWindow::actionOpen);
    add(file, QStringLiteral("actionSave"), QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S), &MainWindow::actionSave);
    add(file, QStringLiteral("actionSaveAs"), QStringLiteral("Save As.."), QKeySequence(Qt::CTRL | Qt::Key_A), &MainWindow::actionSaveAs);
    // The kind of programmer board the Pager commands use, one choice a kind.
    QMenu* board = file->addMenu(qs(msg::kBoardMenu));
    board->setObjectName(QStringLiteral("menuBoardKind"));
    auto* kinds = new QActionGroup(board);
    for (const BoardKindRow& row : boardKinds()) {
        QAction* a = board->addAction(qs(std::string(row.menuText)));
        a->setObjectName(QStringLiteral("actionBoard_") + qs(std::string(row.name)));
        a->setCheckable(true);
        a->setActionGroup(kinds);
        a->setData(qs(std::string(row.name)));
        connect(a, &QAction::triggered, this, [this, kind = row.kind()] { chooseBoardKind(kind); });
        actions_[a->objectName()] = a;
    }
    file->addSeparator()->setObjectName(QStringLiteral("separatorBeforeExit"));
    add(file, QStringLiteral("actionExit"), QStringLiteral("Exit"), QKeySequence(Qt::CTRL | Qt::Key_E), &MainWindow::actionExit);

    pagerMenu_ = menuBar()->addMenu(QStringLiteral("&Pager"));
    pagerMenu_->setObjectName(QStringLiteral("menuPager"));
    add(pagerMenu_, QStringLiteral("actionRead"), QStringLiteral("Read"), QKeySequence(Qt::Key_F3), &MainWindow::actionRead);
    add(pagerMenu_, QStringLiteral("actionWrite"), QStringLiteral("Write"), QKeySequence(Qt::Key_F4), &MainWindow::actionWrite);
    add(pagerMenu_, QStringLiteral("actionVerify"), QStringLiteral("Verfy"), QKeySequence(Qt::Key_F9), &MainWindow::actionVerify);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("menuHelp"));
    add(help, QStringLiteral("actionAbout"), QStringLiteral("About"), {}, &MainWindow::actionAbout);
    add(help, QStringLiteral("actionCheckFirmware"), QStringLiteral("Check Firmware"), {}, &MainWindow::actionCheckFirmware);

    // Page switching from the keyboard, as tabbed windows do.
    auto pageKeys = [this](const QString& name, const QList<QKeySequence>& keys, int step) {
        auto* a = new QAction(this);
        a->setObjectName(name);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, step] { showNextPage(step); });
        addAction(a);
        actions_[name] = a;
    };
    pageKeys(QStringLiteral("nextPage"), {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    pageKeys(QStringLiteral("previousPage"),
             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
              QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
             -1);
}

void MainWindow::buildShell() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Form1Client"));
    setCentralWidget(central);
    central->resize(kDesignWidth, kDesignHeight);

    tabStrip_ = reg(new TabStrip(central), QStringLiteral("picTabBack"));
    tabStrip_->setGeometry(0, 0, kDesignWidth, kDesignHeight);

    auto tab = [this](const QString& name, const QString& caption, int x) {
        auto* b = reg(new QPushButton(caption, tabStrip_), name);
        b->setGeometry(x, 8, 132, 28);
        b->setFocusPolicy(Qt::TabFocus);
        b->setStyleSheet(QStringLiteral(
            "QPushButton { background: #c9d6ea; border: 1px solid #6b84ab; border-top-left-radius: 5px;"
            " border-top-right-radius: 5px; color: #203a66; }"
            "QPushButton:hover { background: #dbe5f3; }"));
        return b;
    };
    codesTab = tab(QStringLiteral("EMoptCode"), QStringLiteral("Freq. && Codes"), 8);
    statusTab = tab(QStringLiteral("EMoptStatus"), QStringLiteral("Alert && Status"), 142);
    promptsTab = tab(QStringLiteral("EMoptPrompts"), QStringLiteral("Prompts Edit"), 276);
    sourceTab = tab(QStringLiteral("EMoptSource"), QStringLiteral("Source Prompts"), 410);
    tabStrip_->setTabButtons({codesTab, statusTab, promptsTab, sourceTab});

    modifyModeButton_ = reg(new QRadioButton(QStringLiteral("Modify Mode"), tabStrip_), QStringLiteral("ModifyOpt"));
    modifyModeButton_->setGeometry(566, 12, 106, 20);
    modifyModeButton_->setChecked(true);
    writeModeButton_ = reg(new QRadioButton(QStringLiteral("Write Mode"), tabStrip_), QStringLiteral("WriteOpt"));
    writeModeButton_->setGeometry(678, 12, 110, 20);

    messageLine_ = reg(new QLabel(QStringLiteral("Message:"), tabStrip_), QStringLiteral("lblMsg"));
    messageLine_->setGeometry(12, 598, 776, 20);

    auto page = [this, central](const QString& name, QWidget* p = nullptr) {
        if (!p) p = new QWidget(central);
        reg(p, name);
        p->setGeometry(8, 40, 784, 548);
        p->setAutoFillBackground(true);
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, QColor(0xf4, 0xf7, 0xfc));
        p->setPalette(pal);
        p->setFocusPolicy(Qt::ClickFocus);
        return p;
    };
    codesPage_ = new FrequencyCodesPage(document_, central);
    page(QStringLiteral("picSet1"), codesPage_);
    codesPage_->build(*this, tabStrip_);
    statusPage_ = new AlertStatusPage(document_, central);
    page(QStringLiteral("picSet2"), statusPage_);
    statusPage_->build(*this, tabStrip_);
    promptsPage_ = new PromptsPage(document_, promptBoxes_, central);
    page(QStringLiteral("picSet5"), promptsPage_);
    promptsPage_->build(*this);
    sourcePage_ = new SourcePromptsPage(document_, promptBoxes_, central);
    page(QStringLiteral("picSet6"), sourcePage_);
    sourcePage_->build(*this);
    promptBoxes_.connectEntries(tabStrip_);
    for (const WindowPage p : {WindowPage::FrequencyCodes, WindowPage::AlertStatus, WindowPage::Prompts, WindowPage::SourcePrompts})
        connect(pageOf(p).first, &QPushButton::clicked, this, [this, p] { showPage(p); });
    connect(modifyModeButton_, &QRadioButton::toggled, this, [this](bool on) { if (on) enterModifyMode(); });
    connect(writeModeButton_, &QRadioButton::toggled, this, [this](bool on) { if (on) enterWriteMode(); });

    // The first page shown is "Freq. & Codes".
    showPage(codesTab, codesPage_);
}

// ---- Start-up ----

void MainWindow::loadBackground() {
    // A different company brings its own tab-strip picture; a missing one keeps the design's.
    if (state_.settings.companyName == SiteSettings{}.companyName) return;
    const QString file = config_.backgroundPicture.isEmpty() ? QStringLiteral("background.gif") : config_.backgroundPicture;
    QPixmap picture(file);
    if (!picture.isNull()) tabStrip_->setPicture(picture);
}

void MainWindow::startUp(SplashWindow* splash) {
    // 1. Tab-strip picture.
    loadBackground();
    // 2. The programmer link; the delay calibration of the parallel-port link.
    createLink();
    if (monitor_) monitor_->calibrateDelay();
    // 3. The program folder was taken when the window was made.
    // 4. The bound controls take the captions and names of the rows the site's settings offer
    // (the RD key box's binding).
    for (BoundControls* bound : pageBoundControls()) bound->showCaptions();
    byName_.clear();
    for (QWidget* w : controls_) byName_[w->objectName()] = w;
    // Messages wait until the window stands (showEvent).
    heldSink_.hold();
    splash_ = splash;
    // 5. The splash closes five seconds from now.
    if (splash) splash->enableCloseTimer();
    // 6. Design size; 7. layout data on every control.
    designSize_ = QSize(kDesignWidth, kDesignHeight);
    layout_.record(controls_);
    // 8. Registry access and device information: made with the link (2).
    // 9. Caption and connection line; the core's default image on the start band.
    setCaption(linkCaption(boardKind()));
    showBoardKind();
    if (!showsConnectionLine(boardKind())) messageLine_->hide();
    document_.editAll([](Editing e) { return startOnDefaultImage(e); });
    // 10. First search for the programmer board (starts the poll).
    if (monitor_) monitor_->firstDetection();
    // 11. The site's greeting and channel steps, through the core.
    const SiteStartOutcomes site = applySiteStart(state_);
    for (const Outcome* o : {&site.greeting, &site.rohsStep, &site.channelStep}) document_.report(*o);
    document_.refreshFromImage();
    // 12. The first default.tbl present, else band "130-180MHz". Save then writes to the
    // start-up save place, whichever file was opened.
    const QString saveTable = startupSaveTable();
    QString found;
    for (const QString& candidate :
         config_.defaultTables.isEmpty() ? QStringList{saveTable} : config_.defaultTables) {
        if (QFileInfo(candidate).isFile()) {
            found = candidate;
            break;
        }
    }
    state_.tablePath = (found.isEmpty() ? saveTable : found).toStdString();
    if (!found.isEmpty()) {
        openTable(state_.tablePath, true);
        if (found != saveTable) state_.tablePath = saveTable.toStdString();
    } else {
        document_.editAll([](Editing e) { return applyStartBand(e); });
    }
    // The file the program was started with, refused as File > Open refuses it.
    if (!config_.openAtStart.isEmpty()) openTable(config_.openAtStart.toStdString(), false);
    loaded_ = true;
    // What start-up stored (greeting, steps, default.tbl) is no edit of the operator's.
    document_.setBaseline();
    if (isVisible()) heldSink_.release();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Once the window stands, what start-up had to say is shown over it.
    if (heldSink_.holding() && loaded_)
        QTimer::singleShot(0, this, [this] { heldSink_.release(); });
}

void MainWindow::startConfiguration() {
    document_.editSession([](EditorSession& e) { e = EditorSession{}; });
    document_.editAll([](Editing e) { return startOnDefaultImage(e); });
    const SiteStartOutcomes site = applySiteStart(state_);
    for (const Outcome* o : {&site.greeting, &site.rohsStep, &site.channelStep}) document_.report(*o);
    document_.refreshFromImage();
    document_.editAll([](Editing e) { return applyStartBand(e); });
}

// ---- Unsaved edits ----

void MainWindow::notePagerRead(const PagerImage& before) {
    // A read that left the image as it was (refused before it replaced it) keeps the file.
    if (state_.link.transferFailed && state_.image == before) return;
    document_.setPath({});
    updateCaption();
    document_.noteEdits();
}

bool MainWindow::commitEntryBeingEdited() {
    QWidget* editing = QApplication::focusWidget();
    if (!editing || !isAncestorOf(editing) || !qobject_cast<QLineEdit*>(editing)) return true;
    // Leaving the box stores its text, as any change of focus does; a refusal puts the focus back.
    state_.editor.entryRejected = false;
    tabStrip_->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    const bool refused = state_.editor.entryRejected || QApplication::focusWidget() == editing;
    state_.editor.entryRejected = false;
    return !refused;
}

bool MainWindow::settleUnsavedEdits() {
    // A text still being typed is an edit too; a refused one keeps the window as it is.
    if (!commitEntryBeingEdited()) return false;
    if (!document_.modified()) return true;
    switch (sink_->askSaveChanges(qs(msg::saveChanges(state_.tablePath)))) {
        case SaveChoice::Discard: return true;
        case SaveChoice::Cancel: return false;
        case SaveChoice::Save: break;
    }
    actionSave();
    // A refused save keeps the edits, and the window with them.
    return !document_.modified();
}

void MainWindow::showWholeImage(bool controlsFail) {
    // Capcodes first: they show even when the refresh stops at a control below.
    codesPage_->showCapcodes();
    // Every bound control in window order; a field value with no item stops the refresh.
    for (BoundControls* bound : pageBoundControls())
        if (!bound->showValues()) return;
    if (controlsFail) return;
    for (BoundControls* bound : pageBoundControls()) bound->showVisibility();
    statusPage_->showImage();
    promptsPage_->showImage();
    promptBoxes_.showImage();
    codesPage_->showImage();
    sourcePage_->showImage();
}

// ---- Pages and modes ----

void MainWindow::showPage(QPushButton* button, QWidget* page) {
    for (QPushButton* b : {codesTab, statusTab, promptsTab, sourceTab}) b->setVisible(b != button);
    tabStrip_->raise();
    for (QWidget* p : std::array<QWidget*, 4>{codesPage_, statusPage_, promptsPage_, sourcePage_}) p->setVisible(p == page);
    page->raise();
    currentPage_ = page;
    if (isVisible()) page->setFocus(Qt::OtherFocusReason);
    tabStrip_->update();
}

std::pair<QPushButton*, QWidget*> MainWindow::pageOf(WindowPage page) const {
    switch (page) {
        case WindowPage::FrequencyCodes: return {codesTab, codesPage_};
        case WindowPage::AlertStatus: return {statusTab, statusPage_};
        case WindowPage::Prompts: return {promptsTab, promptsPage_};
        case WindowPage::SourcePrompts: return {sourceTab, sourcePage_};
    }
    return {codesTab, codesPage_};
}

void MainWindow::showPage(WindowPage page) {
    const auto [button, view] = pageOf(page);
    showPage(button, view);
}

void MainWindow::showNextPage(int step) {
    constexpr std::array<WindowPage, 4> order = {WindowPage::FrequencyCodes, WindowPage::AlertStatus, WindowPage::Prompts,
                                                 WindowPage::SourcePrompts};
    // A text being typed is stored first, as a click elsewhere would; a refused one stays.
    if (!commitEntryBeingEdited()) return;
    int now = 0;
    for (int i = 0; i < 4; ++i)
        if (pageOf(order[static_cast<std::size_t>(i)]).second == currentPage_) now = i;
    showPage(order[static_cast<std::size_t>((now + step + 4) % 4)]);
}

bool MainWindow::writeMode() const { return writeModeButton_ && writeModeButton_->isChecked(); }

void MainWindow::setEditingEnabled(bool enabled) {
    for (QWidget* w : editingControls_) w->setEnabled(enabled);
}

void MainWindow::enterWriteMode() {
    setEditingEnabled(false);
    sourcePage_->setWritable(false);
}

void MainWindow::enterModifyMode() {
    setEditingEnabled(true);
    // The source-prompt switches and boxes follow the image again, not the mode alone.
    sourcePage_->setWritable(true);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // The menu's short-cut keys win over a control's own use of them, except the
        // standard editing keys inside a text entry (Ctrl+A selects its text there).
        auto* w = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        const bool textEditingKey =
            qobject_cast<QLineEdit*>(w) &&
            (key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Copy) ||
             key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste) ||
             key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo));
        if (w && isAncestorOf(w) && !textEditingKey) {
            const QKeySequence pressed(key->keyCombination());
            for (const auto& [name, a] : actions_)
                if (!a->shortcut().isEmpty() && a->shortcut() == pressed) return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (w && (w == this || isAncestorOf(w)) && key->key() == Qt::Key_Space &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && writeMode()) {
            // A space in Write Mode writes one pager; a held key does not repeat the write.
            if (!key->isAutoRepeat()) {
                const bool onWriteModeButton = writeModeButton_->hasFocus();
                actionWrite();
                if (onWriteModeButton) writeModeButton_->setFocus(Qt::OtherFocusReason);
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Layout ----

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!loaded_ || !centralWidget()) return;
    setUpdatesEnabled(false);
    layout_.apply(designSize_, centralWidget()->size());
    promptBoxes_.sizeBoxes();
    setUpdatesEnabled(true);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the window ends the program; unsaved edits are saved or discarded first, or
    // the window stays open.
    if (!settleUnsavedEdits()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

void MainWindow::actionExit() { close(); }

void MainWindow::actionAbout() {
    AboutBox about(qs(state_.settings.companyName), this);
    about.exec();
}

// ---- File menu ----

QString MainWindow::captionText() const {
    QString text = windowTitle();
    if (text.endsWith(QLatin1String("[*]"))) text.chop(3);
    return text;
}

void MainWindow::setCaption(const QString& text) { setWindowTitle(text + QStringLiteral("[*]")); }

BoardKind MainWindow::boardKind() const {
    return boardKindOrDefault(state_.settings.boardKind).value_or(defaultBoardKind());
}

void MainWindow::showBoardKind() {
    for (const auto& [name, a] : actions_)
        if (a->isCheckable() && a->actionGroup() && a->data().toString() == qs(std::string(boardKind().name)))
            a->setChecked(true);
}

void MainWindow::chooseBoardKind(BoardKind kind) {
    if (kind == boardKind()) return;
    // The caption's kind word changes; the file it names, if any, stays.
    const QString before = linkCaption(boardKind());
    if (const QString text = captionText(); text.startsWith(before))
        setCaption(linkCaption(kind) + text.mid(before.size()));
    state_.settings.boardKind = std::string(boardKindRow(kind).name);
    messageLine_->setText(QStringLiteral("Message:"));
    messageLine_->setVisible(showsConnectionLine(kind));
    showBoardKind();
    emit boardKindChosen(kind);
}

void MainWindow::updateCaption() { setCaption(qs(captionWithPath(captionText().toStdString(), state_.tablePath))); }

QString MainWindow::fileDialogFolder() const {
    if (!state_.tablePath.empty()) {
        const QFileInfo current(qs(state_.tablePath));
        if (current.isFile()) return current.absolutePath();
    }
    if (!lastFolder_.isEmpty() && QFileInfo(lastFolder_).isDir()) return lastFolder_;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void MainWindow::rememberFolder(const QString& file) {
    lastFolder_ = QFileInfo(file).absolutePath();
    if (config_.windowStateFile.isEmpty()) return;
    QSettings store(config_.windowStateFile, QSettings::IniFormat);
    store.setValue(QStringLiteral("Dialogs/LastFolder"), lastFolder_);
}

void MainWindow::actionNew() {
    if (!settleUnsavedEdits()) return;
    startConfiguration();
    // No file holds the new configuration yet: Save asks for a name.
    document_.setPath({});
    updateCaption();
    document_.setBaseline();
}

void MainWindow::actionOpen() {
    if (!settleUnsavedEdits()) return;
    const QString chosen = chooseOpenFile ? chooseOpenFile()
                                          : QFileDialog::getOpenFileName(this, QStringLiteral("Open"), fileDialogFolder(),
                                                                         QStringLiteral("Table files (*.tbl)"));
    if (chosen.isEmpty()) return;  // Cancel
    rememberFolder(chosen);
    openTable(chosen.toStdString(), false);
}

bool MainWindow::openTable(const std::string& path, bool startupLoad) {
    Outcome opened = openTableFile(state_, path, platform::systemFileSystem());
    if (!opened) {
        // The start-up load names its file: the operator did not choose it.
        const std::string full = fullTablePath(path);
        if (startupLoad && opened.message.find(full) == std::string::npos)
            opened.message = startupTableRefusal(full, opened.message);
        document_.report(opened);
        return false;
    }
    document_.editSession([](EditorSession& e) { e.refreshingFromImage = true; });
    document_.refreshFromImage();
    document_.editSession([](EditorSession& e) { e.refreshingFromImage = false; });
    updateCaption();
    document_.setBaseline();
    return true;
}

void MainWindow::actionSave() {
    // A configuration no file holds yet (New, a Read) is saved under a name the operator gives.
    if (state_.tablePath.empty()) {
        actionSaveAs();
        return;
    }
    state_.noDialog = true;
    actionSaveAs();
    state_.noDialog = false;
}

QString MainWindow::startupSaveTable() const {
    return config_.startupSaveTable.isEmpty() ? QDir(programFolder_).filePath(QStringLiteral("default.tbl"))
                                              : config_.startupSaveTable;
}

void MainWindow::actionSaveAs() {
    std::string path;
    if (state_.noDialog) {
        path = state_.tablePath;
        // The data folder of an installed program is made on its first Save.
        if (qs(path) == startupSaveTable()) QDir().mkpath(QFileInfo(qs(path)).absolutePath());
    } else {
        QString chosen;
        if (chooseSaveFile) {
            chosen = chooseSaveFile();
        } else {
            chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), fileDialogFolder(),
                                                  QStringLiteral("Table files (*.tbl)"), nullptr,
                                                  QFileDialog::DontConfirmOverwrite);
        }
        if (chosen.isEmpty()) return;  // Cancel
        // A name typed without an extension gets ".tbl", so that Open lists the file.
        if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".tbl");
        if (QFileInfo::exists(chosen) && !sink_->askYesNo(qs(overwriteQuestion()))) return;
        rememberFolder(chosen);
        path = chosen.toStdString();
    }
    const Outcome saved = saveTableFile(state_, path, platform::systemFileSystem());
    if (!saved) {
        document_.report(saved);
        return;
    }
    updateCaption();
    document_.setBaseline();
}

}  // namespace ql480::gui
