#pragma once
// MainWindow, the programmer's main window: the shell around the configuration document, its
// four pages, the menus and their actions, the two working modes and the message line. With
// a programmer link attached it connects the connection monitor and the transfer runner to
// the menus and the message line; every rule is a core function, the window only mirrors the
// state in its controls.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QGroupBox>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "gui/app/message_sink.h"
#include "core/editor/settings.h"
#include "core/program_state.h"
#include "core/site_settings.h"
#include "gui/document/configuration_document.h"
#include "gui/editor/layout.h"
#include "gui/pages/page_controls.h"
#include "gui/pages/alert_status_page.h"
#include "gui/pages/frequency_codes_page.h"
#include "gui/pages/prompt_boxes.h"
#include "gui/pages/prompts_page.h"
#include "platform/boards/board_kinds.h"
#include "gui/pages/source_prompts_page.h"

class QAction;
class QMenu;

namespace ql480::gui {

class ConnectionMonitor;
class ProductionRecord;
class TransferRunner;
struct LinkSetup;
enum class TransferMode;
class SnapSlider;
class TabStrip;
class SplashWindow;

// The window's pages, in tab order.
enum class WindowPage { FrequencyCodes, AlertStatus, Prompts, SourcePrompts };

// Where the window runs: its program folder, the site settings and the places of its files.
struct MainWindowConfig {
    explicit MainWindowConfig(const model::PagerModel& pager, QString folder = {}, SiteSettings site = {})
        : pagerModel(&pager), programFolder(std::move(folder)), settings(std::move(site)) {}
    const model::PagerModel* pagerModel;  // the model of the pagers the window configures
    QString programFolder;  // empty: the folder of the program file
    SiteSettings settings;
    // default.tbl candidates, the first present is opened at start-up; empty: the program
    // folder's only.
    QStringList defaultTables;
    // Where File > Save writes right after start-up (its folder is made when missing); empty:
    // default.tbl in the program folder.
    QString startupSaveTable;
    // The tab-strip picture of a company of its own; empty: "background.gif" in the current folder.
    QString backgroundPicture;
    // A table file to open once start-up is done (the command line's); empty: none.
    QString openAtStart;
    // The user's file that remembers the last folder of Open and Save As; empty: none is kept.
    QString windowStateFile;
};

class MainWindow : public QMainWindow, private PageControls {
    Q_OBJECT
public:
    // The inner size the controls are placed for; resizing scales from it.
    static constexpr int kDesignWidth = 800;
    static constexpr int kDesignHeight = 624;

    // `sink` receives every message and question; nullptr uses message boxes.
    explicit MainWindow(MainWindowConfig config, MessageSink* sink = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence, run before the window is first shown. `splash` (optional) gets
    // its closing timer enabled early in the load.
    void startUp(SplashWindow* splash = nullptr);

    ProgramState& state() { return state_; }
    const ProgramState& state() const { return state_; }
    // The configuration being edited; the pages repaint on its signals, and it knows whether
    // there are unsaved edits.
    ConfigurationDocument& document() { return document_; }
    // Questions and messages to the operator, as the link's parts put them.
    Operator& op() { return op_; }
    QString programFolder() const { return programFolder_; }
    // Where File > Save writes right after start-up.
    QString startupSaveTable() const;

    // Controls by object name ("one_message_only", "txtPrompt_0", "picTabBack"); a control
    // bound by the settings table is named after its setting.
    template <class T = QWidget>
    T* control(const QString& name) const {
        auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : qobject_cast<T*>(it->second);
    }
    // Every control in window order.
    const QList<QWidget*>& controls() const { return controls_; }
    // Where each control sits at the design size.
    const ProportionalLayout& designLayout() const { return layout_; }
    // The settings-table row a control is bound to; nullptr for a control bound to none.
    const Setting* settingOf(const QWidget* control) const;
    // The controls that edit the image (entry boxes, selectors, switches and the page buttons),
    // in window order: Write Mode disables them, Modify Mode enables them again.
    const QList<QWidget*>& editingControls() const { return editingControls_; }
    QWidget* currentPage() const { return currentPage_; }
    QAction* action(const QString& name) const;
    QMenu* pagerMenu() const { return pagerMenu_; }
    // The kind of programmer board the Pager commands use: the site's BoardKind, else the
    // build's default, until the Board menu chooses another.
    BoardKind boardKind() const;
    bool writeMode() const;

    // The tab buttons.
    void showPage(WindowPage page);

    // File menu.
    void actionNew();  // the configuration the window starts with when there is no default.tbl
    void actionOpen();
    void actionSave();
    void actionSaveAs();  // "Save As.."
    // Where Open and Save As start: the folder of the current file, else the last folder
    // used, else the user's documents folder.
    QString fileDialogFolder() const;

    // Pager menu: the entry being edited is committed, the request reported, and with a
    // programmer link attached the transfer runs.
    void actionRead();
    void actionWrite();
    void actionVerify();  // "Verfy"
    void actionCheckFirmware();

    // File dialogs; tests replace them to pick a path without a modal dialog.
    // Return an empty string for Cancel.
    std::function<QString()> chooseOpenFile;
    std::function<QString()> chooseSaveFile;

    // Attaches the programmer link, made by start-up: the connection monitor (the board of the
    // window's kind, calibrated at start-up and looked for once the image stands, with the poll
    // behind the message line and the Pager menu), the production record and the transfer
    // runner behind the Pager menu. Without it the Pager commands only report their request.
    void attachLink(const LinkSetup& setup);
    ConnectionMonitor* connectionMonitor() const { return monitor_; }
    TransferRunner* transferRunner() const { return runner_; }

    // The shell's own controls: the message line and the working-mode switches.
    QLabel* messageLine() const { return messageLine_; }
    QRadioButton* modifyModeButton() const { return modifyModeButton_; }
    QRadioButton* writeModeButton() const { return writeModeButton_; }
    // The page views.
    FrequencyCodesPage* codesPage() const { return codesPage_; }
    AlertStatusPage* statusPage() const { return statusPage_; }
    PromptsPage* promptsPage() const { return promptsPage_; }
    SourcePromptsPage* sourcePage() const { return sourcePage_; }
    TabStrip* tabStrip() const { return tabStrip_; }
signals:
    void pagerCommandRequested(const QString& command);  // "Read", "Write", "Verfy", "Firmware"
    void closed();  // the window was closed: the program ends
    void boardKindChosen(ql480::BoardKind kind);  // the Board menu chose another kind

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent*) override;

private:
    // Registers a control: object name (for the tests and accessibility), window order.
    template <class T>
    T* reg(T* w, const QString& name) {
        w->setObjectName(name);
        controls_.append(w);
        byName_[name] = w;
        return w;
    }
    // Adds a control to the editing controls; returns it.
    template <class T>
    T* editable(T* w) {
        editingControls_.append(w);
        return w;
    }
    void buildMenus();
    void buildShell();
    // The Board menu's choice: the Pager commands use that kind from now on.
    void chooseBoardKind(BoardKind kind);
    // Before unsaved edits would be left behind: "Save changes to FILE?" (Save / Discard /
    // Cancel). True when the caller may go on (nothing unsaved, saved, or discarded).
    bool settleUnsavedEdits();
    // Stores the text of the entry box being edited, as leaving it does; false when it was refused.
    bool commitEntryBeingEdited();
    // Pages in tab order, for Ctrl+Tab / Ctrl+PgDn (step 1) and back (step -1).
    void showNextPage(int step);
    // The working modes.
    void enterModifyMode();
    void enterWriteMode();
    void actionExit();
    void actionAbout();
    // PageControls: a page's controls join the window's lists as they are placed.
    void placeControl(QWidget* control, const QString& name) override { reg(control, name); }
    void editingControl(QWidget* control) override { editable(control); }
    void showPage(QPushButton* button, QWidget* page);
    // The tab button and page view of a page.
    std::pair<QPushButton*, QWidget*> pageOf(WindowPage page) const;
    void setEditingEnabled(bool enabled);
    // The bound controls of every page, in window order.
    std::array<BoundControls*, 4> pageBoundControls() const;
    // Opens `path` as File > Open does; `startupLoad` names the file in a refusal.
    bool openTable(const std::string& path, bool startupLoad);
    // The image, editor and caption as start-up leaves them without default.tbl.
    void startConfiguration();
    // Notes the folder of a file chosen in Open or Save As for the next dialog.
    void rememberFolder(const QString& file);
    void updateCaption();
    // The caption without the modified marker, and setting it with the marker's place.
    QString captionText() const;
    void setCaption(const QString& text);
    // Checks the Board menu's choice of the kind in use.
    void showBoardKind();
    // The programmer link's parts, made at start-up and connected to the shell.
    void createLink();
    // The connection monitor's finding on the message line and the Pager menu.
    void showConnection(bool connected);
    void enablePagerCommands(bool enabled);
    // A Pager command through the transfer runner.
    void runPagerCommand(TransferMode mode);
    // After the transfer window closed: the window active again, the focus where it was.
    void takeFocusBack(QWidget* before);
    // After a Read: a pager read replaced the image (`before`), which no file holds now, so
    // Save asks for a name.
    void notePagerRead(const PagerImage& before);
    void loadBackground();

    // Shows the whole image again: every bound control in window order (stopping at a field
    // value with no item), then each page.
    void showWholeImage(bool controlsFail);

    MainWindowConfig config_;
    QString programFolder_;
    ConfigurationDocument document_;
    ProgramState& state_;
    PromptBoxes promptBoxes_;
    std::unique_ptr<BoxMessageSink> ownSink_;
    HeldMessageSink heldSink_;  // holds start-up's messages until the window stands
    MessageSink* sink_;
    QPointer<SplashWindow> splash_;
    QString lastFolder_;
    WindowOperator op_;

    QList<QWidget*> controls_;
    ProportionalLayout layout_;
    QList<QWidget*> editingControls_;
    std::map<QString, QWidget*> byName_;
    std::map<QString, QAction*> actions_;
    QMenu* pagerMenu_ = nullptr;
    TabStrip* tabStrip_ = nullptr;
    QWidget* currentPage_ = nullptr;
    QSize designSize_;
    bool loaded_ = false;

    // The programmer link (attachLink): its setup until start-up makes it, then its parts.
    std::unique_ptr<LinkSetup> linkSetup_;
    ConnectionMonitor* monitor_ = nullptr;
    ProductionRecord* record_ = nullptr;
    TransferRunner* runner_ = nullptr;

    // Controls of the shell.
    QLabel* messageLine_ = nullptr;
    QPushButton *codesTab = nullptr, *statusTab = nullptr, *promptsTab = nullptr, *sourceTab = nullptr;
    QRadioButton *modifyModeButton_ = nullptr, *writeModeButton_ = nullptr;
    PromptsPage* promptsPage_ = nullptr;
    FrequencyCodesPage* codesPage_ = nullptr;
    AlertStatusPage* statusPage_ = nullptr;
    SourcePromptsPage* sourcePage_ = nullptr;
};

}  // namespace ql480::gui
