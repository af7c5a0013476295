#include "gui/app/main_window.h"
#include "core/messages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QTimer>

#include "core/editor/capcodes.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/language_logo.h"
#include "core/editor/options.h"
#include "core/editor/prompts.h"
#include "core/editor/startup.h"
#include "gui/editor/layout.h"
#include "core/files/table_file.h"
#include "core/image/default_images.h"
#include "platform/files/system_files.h"
#include "gui/widgets/snap_slider.h"
#include "gui/widgets/splash_about.h"

namespace ql480::gui {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }

// The caption the window is designed with, and the one start-up gives it.
const QString kDesignCaption = QStringLiteral("QL480 Pager Programmer V5.5");
QString linkCaption() {
#if defined(QL480_LINK_KIND_LPT)
    return QStringLiteral("Kestrovane ") + QString::fromLatin1(kVersionTag);
#else
    return QStringLiteral("Kestrovane USB ") + QString::fromLatin1(kVersionTag);
#endif
}

}  // namespace

MainWindow::MainWindow(MainWindowConfig config, MessageSink* sink, QWidget* parent)
    : QMainWindow(parent),
      config_(std::move(config)),
      ownSink_(sink ? nullptr : std::make_unique<BoxMessageSink>(this)),
      sink_(sink ? sink : ownSink_.get()),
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
}

MainWindow::~MainWindow() {
    if (qApp) qApp->removeEventFilter(this);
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
    file->setObjectName(QStringLiteral("mnuFile"));
    add(file, QStringLiteral("mnuLBFF"), QStringLiteral("Open"), QKeySequence(Qt::CTRL | Qt::Key_O), &MainWindow::actionOpen);
    add(file, QStringLiteral("mnuSBTF"), QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S), &MainWindow::actionSave);
    add(file, QStringLiteral("mnuSA"), QStringLiteral("Save As.."), QKeySequence(Qt::CTRL | Qt::Key_A), &MainWindow::actionSaveAs);
    file->addSeparator()->setObjectName(QStringLiteral("mnudash"));
    add(file, QStringLiteral("mnuExit"), QStringLiteral("Exit"), QKeySequence(Qt::CTRL | Qt::Key_E), &MainWindow::actionExit);

    pagerMenu_ = menuBar()->addMenu(QStringLiteral("&Pager"));
    pagerMenu_->setObjectName(QStringLiteral("mnuPager"));
    add(pagerMenu_, QStringLiteral("mnuEntire"), QStringLiteral("Read"), QKeySequence(Qt::Key_F3), &MainWindow::actionRead);
    add(pagerMenu_, QStringLiteral("mnuEB"), QStringLiteral("Write"), QKeySequence(Qt::Key_F4), &MainWindow::actionWrite);
    add(pagerMenu_, QStringLiteral("mnuEB1"), QStringLiteral("Verfy"), QKeySequence(Qt::Key_F9), &MainWindow::actionVerify);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    add(help, QStringLiteral("mnuAbout"), QStringLiteral("About"), {}, &MainWindow::actionAbout);
    add(help, QStringLiteral("mnuFirmware"), QStringLiteral("Check Firmware"), {}, &MainWindow::actionCheckFirmware);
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

    modifyModeButton = reg(new QRadioButton(QStringLiteral("Modify Mode"), tabStrip_), QStringLiteral("ModifyOpt"));
    modifyModeButton->setGeometry(566, 12, 106, 20);
    modifyModeButton->setChecked(true);
    writeModeButton = reg(new QRadioButton(QStringLiteral("Write Mode"), tabStrip_), QStringLiteral("WriteOpt"));
    writeModeButton->setGeometry(678, 12, 110, 20);

    messageLine = reg(new QLabel(QStringLiteral("Message:"), tabStrip_), QStringLiteral("lblMsg"));
    messageLine->setGeometry(12, 598, 776, 20);

    auto page = [this, central](const QString& name) {
        auto* p = reg(new QWidget(central), name);
        p->setGeometry(8, 40, 784, 548);
        p->setAutoFillBackground(true);
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, QColor(0xf4, 0xf7, 0xfc));
        p->setPalette(pal);
        p->setFocusPolicy(Qt::ClickFocus);
        return p;
    };
    codesPage = page(QStringLiteral("picSet1"));
    buildFreqCodesPage(codesPage);
    statusPage = page(QStringLiteral("picSet2"));
    buildAlertStatusPage(statusPage);
    promptsPage = page(QStringLiteral("picSet5"));
    buildPromptsPage(promptsPage);
    sourcePage = page(QStringLiteral("picSet6"));
    buildSourcePage(sourcePage);

    // Generic handlers of the bound control arrays.
    for (auto& [index, box] : optionChecks) {
        const int i = index;
        connect(box, &QCheckBox::toggled, this, [this, i] { applyOptionCheck(i); });
    }
    for (auto& [index, box] : optionChoices) {
        const int i = index;
        connect(box, &QComboBox::currentIndexChanged, this, [this, i] { applyOptionChoice(i); });
    }
    for (auto& [index, box] : sourceSwitches) {
        const int i = index;
        connect(box, &QCheckBox::toggled, this, [this, i] { applySourceSwitch(i); });
    }
    connect(codesTab, &QPushButton::clicked, this, &MainWindow::showCodesPage);
    connect(statusTab, &QPushButton::clicked, this, &MainWindow::showStatusPage);
    connect(promptsTab, &QPushButton::clicked, this, &MainWindow::showPromptsPage);
    connect(sourceTab, &QPushButton::clicked, this, &MainWindow::showSourcePage);
    connect(modifyModeButton, &QRadioButton::toggled, this, [this](bool on) { if (on) enterModifyMode(); });
    connect(writeModeButton, &QRadioButton::toggled, this, [this](bool on) { if (on) enterWriteMode(); });
    connect(contrastSlider, &SnapSlider::valueChanged, this, [this] {
        const int grey = setContrast(state_.image, contrastSlider->value());
        contrastValue->setText(qs(contrastText(contrastSlider->value())));
        contrastLabel->setStyleSheet(QStringLiteral("color: rgb(%1,%1,%1);").arg(grey));
        noteEdits();
    });
    connectPageHandlers();

    // The first page shown is "Freq. & Codes".
    showPage(codesTab, codesPage);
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
    // 2. Delay calibration of the parallel-port link.
    if (calibrateDelay) calibrateDelay(*this);
    // 3. The program folder was taken when the window was made.
    // 4. The RD key box's binding.
    if (state_.settings.rdKeySwitchAlert) {
        if (auto b = findBoundControl(state_.settings, "chkCtl", 21); b && optionChecks.count(21)) {
            optionChecks[21]->setText(qs(b->caption));
            optionChecks[21]->setProperty("Tag", qs(b->tagText));
        }
    }
    // 5. The splash closes five seconds from now.
    if (splash) splash->enableCloseTimer();
    // 6. Design size; 7. layout data on every control.
    designSize_ = QSize(kDesignWidth, kDesignHeight);
    appendLayoutTags(controls_);
    // 8. Registry access and device information.
    if (createLinkObjects) createLinkObjects(*this);
    // 9. Caption and connection line; the core's default image on the start band.
    setCaption(linkCaption());
#if defined(QL480_LINK_KIND_LPT)
    messageLine->hide();
#endif
    showMessage(startOnDefaultImage(state_));
    refreshFromImage();
    // 10. First search for the programmer board (starts the poll).
    if (firstDetection) firstDetection(*this);
    // 11. The site's greeting and channel steps, through the core.
    const SiteStartOutcomes site = applySiteStart(state_);
    for (const Outcome* o : {&site.greeting, &site.rohsStep, &site.channelStep}) showMessage(*o);
    refreshFromImage();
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
        state_.noDialog = true;
        actionOpen();
        state_.noDialog = false;
        if (found != saveTable) state_.tablePath = saveTable.toStdString();
    } else {
        showMessage(applyStartBand(state_));
        refreshFromImage();
    }
    loaded_ = true;
    // What start-up stored (greeting, steps, default.tbl) is no edit of the operator's.
    setEditBaseline();
}

// ---- Refresh ----

void MainWindow::showMessage(const Outcome& outcome) {
    if (!outcome.message.empty()) sink_->message(qs(outcome.message), outcome.icon);
    // Every rule reports through here: the marker follows what it stored.
    noteEdits();
}

// ---- Unsaved edits ----

bool MainWindow::hasUnsavedEdits() const { return savedImage_ && !(state_.image == *savedImage_); }

void MainWindow::noteEdits() { setWindowModified(hasUnsavedEdits()); }

void MainWindow::setEditBaseline() {
    savedImage_ = state_.image;
    setWindowModified(false);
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
    if (!hasUnsavedEdits()) return true;
    switch (sink_->askSaveChanges(qs(msg::saveChanges(state_.tablePath)))) {
        case SaveChoice::Discard: return true;
        case SaveChoice::Cancel: return false;
        case SaveChoice::Save: break;
    }
    actionSave();
    // A refused save keeps the edits, and the window with them.
    return !hasUnsavedEdits();
}

void MainWindow::refreshFromImage() {
    refreshing_ = true;
    // 1. Capcodes.
    showCapcodes();
    // The rules' refresh of what the window mirrors (baud fields, logo and language, frequency);
    // it records the image's check code, which the window's own steps leave as it is.
    const ImageCheck check = ql480::refreshFromImage(state_);
    const bool controlsFail = check.failed[static_cast<int>(ImageCheckCode::Controls)];

    // 2. Every bound control in window order.
    bool failed = false;
    for (QWidget* w : controls_) {
        const auto tag = parseFieldTag(w->property("Tag").toString().toStdString());
        if (!tag) continue;
        try {
            const int v = shownValue(state_.image, *tag);
            if (auto* box = qobject_cast<QCheckBox*>(w)) {
                if (tag->kind != FieldKind::Chk && tag->kind != FieldKind::ChkN && tag->kind != FieldKind::ChkSource)
                    continue;
                const QSignalBlocker block(box);
                box->setChecked(v == 1);
                if (tag->kind == FieldKind::ChkSource) {
                    const int index = w->objectName().section(QLatin1Char('_'), 1).toInt();
                    if (promptEntries[index]) promptEntries[index]->setEnabled(v == 1 && !writeMode());
                }
            } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
                if (tag->kind != FieldKind::Cbo && tag->kind != FieldKind::CboBaud) continue;
                if (v < 0 || v >= combo->count()) {
                    failed = true;  // a field value with no item: the refresh stops here
                    break;
                }
                const QSignalBlocker block(combo);
                combo->setCurrentIndex(v);
            }
        } catch (const ImageError&) {
            failed = true;  // a field outside the image
            break;
        }
    }
    if (failed || controlsFail) {
        refreshing_ = false;
        return;
    }
    // 3. Dependent visibility.
    applyBoundVisibility();
    // 4 .. 9.
    refreshDisplays();
    refreshing_ = false;
    noteEdits();
}

void MainWindow::applyBoundVisibility() {
    for (const auto& b : boundControls(state_.settings)) {
        if (b.control != "chkCtl" || !optionChecks.count(b.index)) continue;
        optionChecks[b.index]->setVisible(boundControlVisible(state_, b));
    }
}

void MainWindow::refreshDisplays() {
    const bool wasRefreshing = refreshing_;
    refreshing_ = true;
    PagerImage& image = state_.image;
    // Sequential lockout and out-of-service control.
    {
        const QSignalBlocker a(lockoutChoice), b(outOfServiceChoice);
        lockoutChoice->setCurrentIndex(lockoutItem(image));
        outOfServiceChoice->setCurrentIndex(outOfServiceItem(image));
    }
    // Logo and language as the rules left them.
    {
        const QSignalBlocker a(logoChoice), b(languageChoice);
        if (state_.editor.logoIndex >= 0 && state_.editor.logoIndex < logoChoice->count()) logoChoice->setCurrentIndex(state_.editor.logoIndex);
        if (state_.editor.languageIndex >= 0 && state_.editor.languageIndex < languageChoice->count())
            languageChoice->setCurrentIndex(state_.editor.languageIndex);
    }
    sizePromptBoxes();
    // Contrast.
    {
        // The slider's valueChanged handler stores the (range-limited) value, as for a move.
        contrastSlider->setValue(image[0x89]);
        const int grey = contrastGreyRefresh(image[0x89]);
        contrastLabel->setStyleSheet(QStringLiteral("color: rgb(%1,%1,%1);").arg(grey));
        contrastValue->setText(qs(contrastText(contrastSlider->value())));
    }
    // Pager menu.
    if (auto menu = disabledMenuItems(image)) {
        for (int k = 0; k < 7; ++k) {
            const QSignalBlocker block(menuChecks[k]);
            menuChecks[k]->setChecked((*menu)[k]);
        }
        toneChoice->setVisible(menuChecks[6]->isChecked());
    }
    // Band, frequency entry, PLL box and step selectors.
    {
        const QSignalBlocker a(bandChoice), b(channelStepChoice), c(rohsStepChoice), d(frequencyEntry);
        bandChoice->setCurrentIndex(state_.editor.band);
        if (!frequencyEntry->hasFocus()) frequencyEntry->setText(qs(state_.editor.freqEntry));
        showStepSelectors();
        const PllDisplay pll = pllDisplay(state_);
        baseFrequencyValue->setText(qs(pll.bfreq));
        pllRValue->setText(qs(pll.pllR));
        pllNValue->setText(qs(pll.pllN));
        incrementValue->setText(qs(pll.incd));
        channelValue->setText(qs(pll.channel));
        const QSignalBlocker e(optionChoices[kBaudControlIndex]);
        optionChoices[kBaudControlIndex]->setCurrentIndex(state_.editor.baudIndex);
    }
    // Prompts.
    {
        std::array<std::string, kPromptBoxCount> boxes;
        for (int i = 0; i < kPromptBoxCount; ++i) boxes[i] = promptEntries[i]->text().toStdString();
        promptTexts(image, boxes);
        for (int i = 0; i < kPromptBoxCount; ++i) {
            const QSignalBlocker block(promptEntries[i]);
            promptEntries[i]->setText(qs(boxes[i]));
        }
    }
    // Source prompts.
    try {
        const SourcePromptView view = sourcePromptView(image);
        const QSignalBlocker block(sourceChoice);
        sourceChoice->setCurrentIndex(view.sourceIndex);
        for (int k = 0; k < 32; ++k) {
            const int i = kFirstSourceBox + k;
            const QSignalBlocker b(sourceSwitches[i]);
            sourceSwitches[i]->setChecked(view.checked[k]);
            sourceSwitches[i]->setEnabled(view.switchesEnabled && !writeMode());
            promptEntries[i]->setEnabled(view.boxEnabled[k] && !writeMode());
        }
    } catch (const ImageError&) {
        // A field outside the image ends this step; the image's check code tells.
    }
    // Function-bit summaries.
    std::string (*const summaries[])(const PagerImage&, int) = {displaySummary, typeSummary, prioritySummary};
    std::array<QLabel*, 8>* targets[] = {&displaySummaries, &typeSummaries, &prioritySummaries};
    for (int s = 0; s < 3; ++s) {
        try {
            for (int i = 0; i < kCapcodeCount; ++i) (*targets[s])[i]->setText(qs(summaries[s](image, i)));
        } catch (const ImageError&) {
            // A field outside the image ends this step; the image's check code tells.
        }
    }
    // Password, battery levels, alert lengths, tone and zoom.
    try {
        if (!passwordEntry->hasFocus()) passwordEntry->setText(qs(passwordText(image)));
    } catch (const ImageError&) {
        // A field outside the image ends this step; the image's check code tells.
    }
    try {
        for (int k = 0; k < 3; ++k) {
            const QSignalBlocker block(batteryLevelChoices[k]);
            if (auto item = batteryLevelItem(image, k)) batteryLevelChoices[k]->setCurrentIndex(*item);
        }
    } catch (const ImageError&) {
        // A field outside the image ends this step; the image's check code tells.
    }
    try {
        const AlertStatus alert = alertStatus(image);
        for (int k = 0; k < 16; ++k) {
            if (alert.length[k]) alertLengthLabels[k]->setText(qs(*alert.length[k]));
            if (alert.memory[k]) alertMemoryLabels[k]->setText(qs(*alert.memory[k]));
        }
    } catch (const ImageError&) {
        // A field outside the image ends this step; the image's check code tells.
    }
    {
        const QSignalBlocker a(toneChoice), b(zoomChoice);
        if (auto tone = toneItem(image)) toneChoice->setCurrentIndex(*tone);
        zoomChoice->setCurrentIndex(zoomItem(image));
    }
    refreshing_ = wasRefreshing;
}

// sizePromptBoxes is with the prompt handlers (editor/page_handlers.cpp).

// ---- Bound-control handlers ----

void MainWindow::applyOptionCheck(int index) {
    if (!optionChecks.count(index)) return;
    showMessage(ql480::applyOptionCheck(state_, index, optionChecks[index]->isChecked() ? 1 : 0));
    applyBoundVisibility();
}

void MainWindow::applyOptionChoice(int index) {
    if (!optionChoices.count(index)) return;
    const int item = optionChoices[index]->currentIndex();
    if (item < 0) return;
    showMessage(ql480::applyOptionChoice(state_, index, item));
    applyBoundVisibility();
}

void MainWindow::applySourceSwitch(int index) {
    if (!sourceSwitches.count(index)) return;
    const bool on = sourceSwitches[index]->isChecked();
    showMessage(ql480::applySourceSwitch(state_.image, index, on));
    promptEntries[index]->setEnabled(on && !writeMode());
}

// ---- Pages and modes ----

void MainWindow::showPage(QPushButton* button, QWidget* page) {
    for (QPushButton* b : {codesTab, statusTab, promptsTab, sourceTab}) b->setVisible(b != button);
    tabStrip_->raise();
    for (QWidget* p : {codesPage, statusPage, promptsPage, sourcePage}) p->setVisible(p == page);
    page->raise();
    currentPage_ = page;
    if (isVisible()) page->setFocus(Qt::OtherFocusReason);
    tabStrip_->update();
}

void MainWindow::showCodesPage() { showPage(codesTab, codesPage); }
void MainWindow::showStatusPage() { showPage(statusTab, statusPage); }
void MainWindow::showPromptsPage() { showPage(promptsTab, promptsPage); }
void MainWindow::showSourcePage() { showPage(sourceTab, sourcePage); }

bool MainWindow::writeMode() const { return writeModeButton && writeModeButton->isChecked(); }

void MainWindow::setEditingEnabled(bool enabled) {
    for (QWidget* w : editingControls_) w->setEnabled(enabled);
}

void MainWindow::enterWriteMode() { setEditingEnabled(false); }

void MainWindow::enterModifyMode() {
    setEditingEnabled(true);
    // The source-prompt switches and boxes follow the image again, not the mode alone.
    const bool wasRefreshing = refreshing_;
    refreshing_ = true;
    try {
        const SourcePromptView view = sourcePromptView(state_.image);
        for (int k = 0; k < 32; ++k) {
            sourceSwitches[kFirstSourceBox + k]->setEnabled(view.switchesEnabled);
            promptEntries[kFirstSourceBox + k]->setEnabled(view.boxEnabled[k]);
        }
    } catch (const std::exception&) {
    }
    refreshing_ = wasRefreshing;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // The menu's short-cut keys win over an entry box's own use of them (Ctrl+A).
        auto* w = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (w && isAncestorOf(w)) {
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
                const bool onWriteModeButton = writeModeButton->hasFocus();
                actionWrite();
                if (onWriteModeButton) writeModeButton->setFocus(Qt::OtherFocusReason);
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
    proportionalResize(controls_, designSize_, centralWidget()->size());
    sizePromptBoxes();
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

void MainWindow::updateCaption() { setCaption(qs(captionWithPath(captionText().toStdString(), state_.tablePath))); }

void MainWindow::actionOpen() {
    std::string path;
    if (state_.noDialog) {
        path = state_.tablePath;
    } else {
        if (!settleUnsavedEdits()) return;
        const QString chosen = chooseOpenFile ? chooseOpenFile()
                                              : QFileDialog::getOpenFileName(this, QStringLiteral("Open"), programFolder_,
                                                                             QStringLiteral("Table files (*.tbl)"));
        if (chosen.isEmpty()) return;  // Cancel
        path = chosen.toStdString();
    }
    Outcome opened = openTableFile(state_, path, platform::systemFileSystem());
    if (!opened) {
        // The start-up load names its file: the operator did not choose it.
        const std::string full = fullTablePath(path);
        if (state_.noDialog && opened.message.find(full) == std::string::npos)
            opened.message = startupTableRefusal(full, opened.message);
        showMessage(opened);
        return;
    }
    state_.editor.refreshingFromImage = true;
    refreshFromImage();
    state_.editor.refreshingFromImage = false;
    updateCaption();
    setEditBaseline();
}

void MainWindow::actionSave() {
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
            chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), programFolder_,
                                                  QStringLiteral("Table files (*.tbl)"), nullptr,
                                                  QFileDialog::DontConfirmOverwrite);
        }
        if (chosen.isEmpty()) return;  // Cancel
        // A name typed without an extension gets ".tbl", so that Open lists the file.
        if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".tbl");
        if (QFileInfo::exists(chosen) && !sink_->askYesNo(qs(overwriteQuestion()))) return;
        path = chosen.toStdString();
    }
    const Outcome saved = saveTableFile(state_, path, platform::systemFileSystem());
    if (!saved) {
        showMessage(saved);
        return;
    }
    updateCaption();
    setEditBaseline();
}

}  // namespace ql480::gui
