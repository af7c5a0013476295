#pragma once
// Form1, the programmer's main window: the editor of one pager image with its menus, four
// pages, the two working modes and the connection line. It owns the ProgramState; every
// rule is a core function, the window only mirrors the state in its controls.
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
#include "core/editor/binding.h"
#include "core/program_state.h"
#include "core/site_settings.h"

class QAction;
class QMenu;

namespace ql480::gui {

class ctlEBSlider;
class TabBack;
class frmSplash;

// Where the window runs: its program folder, the site settings and the places of its files.
struct Form1Config {
    Form1Config(QString folder = {}, SiteSettings site = {})
        : programFolder(std::move(folder)), settings(std::move(site)) {}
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
};

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    // The inner size the controls are placed for; resizing scales from it.
    static constexpr int kDesignWidth = 800;
    static constexpr int kDesignHeight = 624;

    // `sink` receives every message and question; nullptr uses message boxes.
    explicit Form1(Form1Config config, MessageSink* sink = nullptr, QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up sequence, run before the window is first shown. `splash` (optional) gets
    // its closing timer enabled early in the load.
    void Form_Load(frmSplash* splash = nullptr);

    ProgramState& state() { return state_; }
    const ProgramState& state() const { return state_; }
    MessageSink& sink() { return *sink_; }
    Operator& op() { return op_; }
    QString programFolder() const { return programFolder_; }
    // Where File > Save writes right after start-up.
    QString startupSaveTable() const;

    // Controls by object name ("chkCtl_10", "txtPrompt_0", "picTabBack").
    template <class T = QWidget>
    T* control(const QString& name) const {
        auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : qobject_cast<T*>(it->second);
    }
    // Every control in window order.
    const QList<QWidget*>& controls() const { return controls_; }
    QWidget* currentPage() const { return currentPage_; }
    QAction* action(const QString& name) const;
    QMenu* pagerMenu() const { return mnuPager_; }
    bool writeMode() const;

    // Refreshes every control from the image.
    void init_ctl();

    // Messages to the operator.
    void showMessage(const Outcome& outcome);

    // Unsaved edits: the image differs from the one last opened, saved or left by start-up.
    // The caption carries Qt's modified marker while there are any.
    bool hasUnsavedEdits() const;
    // Re-reads whether the image still matches the saved one and updates the marker.
    void noteEdits();
    // The image as it is now counts as unchanged (after start-up, an Open, a Save, and a
    // Write or Verify of an image that had no unsaved edits).
    void setEditBaseline();
    // Before unsaved edits would be left behind: "Save changes to FILE?" (Save / Discard /
    // Cancel). True when the caller may go on (nothing unsaved, saved, or discarded).
    bool settleUnsavedEdits();
    // Stores the text of the entry box being edited, as leaving it does; false when it was refused.
    bool commitEntryBeingEdited();

    // Bound-control handlers: store the control's value into its field.
    void chkCtl_Click(int index);
    void cboCtl_Click(int index);
    void chkSource_Click(int index);

    // Tab buttons.
    void EMoptCode_Click();
    void EMoptStatus_Click();
    void EMoptPrompts_Click();
    void EMoptSource_Click();
    // Modes.
    void ModifyOpt_Click();
    void WriteOpt_Click();

    // File menu.
    void mnuLBFF_Click();  // Open
    void mnuSBTF_Click();  // Save
    void mnuSA_Click();    // Save As..
    void mnuExit_Click();
    // Help menu.
    void mnuAbout_Click();

    // Pager menu. The transfer code fills these in; until then they only commit the entry
    // being edited and report the request.
    virtual void mnuEntire_Click();  // Read
    virtual void mnuEB_Click();      // Write
    virtual void mnuEB1_Click();     // Verfy
    virtual void mnuFirmware_Click();

    // File dialogs; tests replace them to pick a path without a modal dialog.
    // Return an empty string for Cancel.
    std::function<QString()> chooseOpenFile;
    std::function<QString()> chooseSaveFile;
    // Start-up hooks of the link: calibration of the parallel-port delay, creation of the
    // registry and device objects, the first search for the board (starts the poll).
    std::function<void(Form1&)> calibrateDelay;
    std::function<void(Form1&)> createLinkObjects;
    std::function<void(Form1&)> firstDetection;

    // Sizes the prompt boxes from the prompt font (run by the refresh and on resize).
    virtual void Set_PromptEd_Width();

    // Handlers of the page controls (editor/page_handlers.cpp).
    // Capcodes and auto increase.
    void txtAddr_GotFocus(int index);
    void txtAddr_KeyUp(int index);
    void txtAddr_LostFocus(int index);
    void read_capcode();
    void cmdFunc_Click(int index);  // opens FunctionBitsDialog for that capcode
    void optAuto1_Click();
    void optAuto2_Click();
    // Frequency editor.
    void txtFreq_GotFocus();
    void txtFreq_KeyPress();
    void txtFreq_KeyUp();
    void applyFrequencyEntry();
    void cboDft_Click();
    void cboChannel_Click(int index);
    void cboRoHS_Click();
    // The channel-step selector of the band (cboChannel(0) or cboRoHS) shown with the state's step.
    void showStepSelectors();
    // Prompts, language and logo.
    void txtPrompt_GotFocus(int index);
    void txtPrompt_LostFocus(int index);
    void optLeft_Click(int index);
    void optCenter_Click(int index);
    void optRight_Click(int index);
    void optDefault_Click(int index);
    void cboSource_Click();
    void cboLng_Click();
    void cboLogo_Click();
    // Options.
    void cmdAlert_Click();  // opens AlertLengthsDialog
    void cboBatLev_Click(int index);
    void chkMenu_Click(int index);
    void cboTone_Click();
    void cboZoom_Click();
    void cboSLC_Click();
    void cboORC_Click();
    void txtPass_GotFocus();
    void txtPass_KeyUp();
    void txtPass_LostFocus();

signals:
    void pagerCommandRequested(const QString& command);  // "Read", "Write", "Verfy", "Firmware"
    void closed();  // the window was closed: the program ends

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent*) override;

private:
    // Registers a control: object name, design tag, window order.
    template <class T>
    T* reg(T* w, const QString& name, const QString& tag = {}) {
        w->setObjectName(name);
        w->setProperty("Tag", tag);
        controls_.append(w);
        byName_[name] = w;
        return w;
    }
    void buildMenus();
    void buildShell();
    void buildFreqCodesPage(QWidget* page);
    void buildAlertStatusPage(QWidget* page);
    void buildPromptsPage(QWidget* page);
    void buildSourcePage(QWidget* page);
    // Connects the handlers of the page controls that are not plain bound fields.
    void connectPageHandlers();
    QCheckBox* boundCheck(QWidget* parent, const BoundControl& b, int x, int y, int w);
    QComboBox* boundCombo(QWidget* parent, const BoundControl& b, int x, int y, int w);
    void showPage(QPushButton* button, QWidget* page);
    void setEditingEnabled(bool enabled);
    void applyBoundVisibility();
    void refreshDisplays();
    bool openFile(const std::string& path);
    void updateCaption();
    // The caption without the modified marker, and setting it with the marker's place.
    QString captionText() const;
    void setCaption(const QString& text);
    void loadBackground();

    Form1Config config_;
    QString programFolder_;
    ProgramState state_;
    std::unique_ptr<BoxMessageSink> ownSink_;
    MessageSink* sink_;
    WindowOperator op_;

    QList<QWidget*> controls_;
    std::map<QString, QWidget*> byName_;
    std::map<QString, QAction*> actions_;
    QMenu* mnuPager_ = nullptr;
    TabBack* picTabBack_ = nullptr;
    QWidget* currentPage_ = nullptr;
    QSize designSize_;
    bool loaded_ = false;
    bool refreshing_ = false;
    std::optional<PagerImage> savedImage_;  // empty until start-up ends

public:
    // Controls the editor code works with.
    std::map<int, QCheckBox*> chkCtl;
    std::map<int, QComboBox*> cboCtl;
    std::map<int, QCheckBox*> chkSource;  // 33..64
    std::array<QLineEdit*, 66> txtPrompt{};
    std::array<QLabel*, 66> lblPrompt{};
    std::array<QLineEdit*, 8> txtAddr{};
    std::array<QPushButton*, 8> cmdFunc{};
    std::array<QLabel*, 8> tlblDisp{}, tlblType{}, tlblPri{};
    std::array<QComboBox*, 3> cboBatLev{};
    std::array<QCheckBox*, 7> chkMenu{};
    std::array<QLabel*, 15> lblMail{};
    std::array<QLabel*, 16> lblLength{}, lblMemory{};
    std::array<QRadioButton*, 2> optLeft{}, optCenter{}, optRight{};
    QRadioButton* optDefault = nullptr;
    QRadioButton* optDefault1 = nullptr;  // "Load Default" beside the power-up box
    QComboBox *cboDft = nullptr, *cboChannel0 = nullptr, *cboRoHS = nullptr, *cboLng = nullptr, *cboLogo = nullptr,
              *cboSource = nullptr, *cboTone = nullptr, *cboZoom = nullptr, *cboSLC = nullptr, *cboORC = nullptr;
    QLineEdit *txtFreq = nullptr, *txtPass = nullptr;
    QLabel *lblBfreq = nullptr, *lblPLLR = nullptr, *lblPLLN = nullptr, *lblINCD = nullptr, *lblCHANNEL = nullptr;
    QLabel *lblMsg = nullptr, *lblValue = nullptr, *lblContrast = nullptr, *lblPersonal = nullptr, *lblEdLen = nullptr;
    QCheckBox *optAuto1 = nullptr, *optAuto2 = nullptr;
    QPushButton *cmdAlert = nullptr;
    QPushButton *EMoptCode = nullptr, *EMoptStatus = nullptr, *EMoptPrompts = nullptr, *EMoptSource = nullptr;
    QRadioButton *ModifyOpt = nullptr, *WriteOpt = nullptr;
    QWidget *picSet1 = nullptr, *picSet2 = nullptr, *picSet5 = nullptr, *picSet6 = nullptr;
    ctlEBSlider* Slider1 = nullptr;
    TabBack* picTabBack() const { return picTabBack_; }
};

}  // namespace ql480::gui
