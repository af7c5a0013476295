// Handlers of the page controls that are more than a plain bound field: the frequency
// editor, capcode entries, prompts, language and logo, options and the two dialogs. Each
// stores through the core rules and shows the refusal the rule returns; what is here is
// only about widgets: focus, visibility, widths and the texts shown.
#include <QFontMetrics>
#include <algorithm>
#include <QSignalBlocker>
#include <QStyle>

#include "gui/app/main_window.h"
#include "core/editor/capcodes.h"
#include "gui/editor/entry_pattern.h"
#include "gui/editor/alert_lengths_dialog.h"
#include "gui/editor/function_bits_dialog.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/language_logo.h"
#include "gui/editor/layout.h"
#include "core/editor/options.h"
#include "core/editor/prompts.h"

namespace ql480::gui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string text(const QLineEdit* box) { return box->text().toStdString(); }

// What the line edit needs around its text: frame and inner margins.
int entryChrome(const QLineEdit* box) {
    const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    const QMargins m = box->textMargins();
    constexpr int kInnerMargin = 2;  // the line edit's own margin on each side of the text
    return 2 * (frame + kInnerMargin) + m.left() + m.right();
}

// The band selector, frequency entry, PLL box and channel-step selectors as the state holds them.
void showFrequency(Form1& w) {
    ProgramState& s = w.state();
    const QSignalBlocker a(w.cboDft), b(w.cboChannel0), c(w.cboRoHS);
    w.cboDft->setCurrentIndex(s.editor.band);
    if (!w.txtFreq->hasFocus()) w.txtFreq->setText(qs(s.editor.freqEntry));
    w.showStepSelectors();
    const PllDisplay pll = pllDisplay(s);
    w.lblBfreq->setText(qs(pll.bfreq));
    w.lblPLLR->setText(qs(pll.pllR));
    w.lblPLLN->setText(qs(pll.pllN));
    w.lblINCD->setText(qs(pll.incd));
    w.lblCHANNEL->setText(qs(pll.channel));
    // "Frequency Modification Enable" follows the frequency-lock bit the rules may have set.
    if (auto lock = findBoundControl(s.settings, "chkCtl", 4); lock && w.chkCtl.count(4)) {
        const QSignalBlocker d(w.chkCtl[4]);
        w.chkCtl[4]->setChecked(shownValue(s.image, lock->tag) == 1);
        w.chkCtl[4]->setVisible(boundControlVisible(s, *lock));
    }
}

// The box's maximum length: what the operator may type (21, or the power-up width), but never
// less than the text the record already holds, so that showing a record does not cut it.
void setPromptLimit(Form1& w, int index, int limit, qsizetype shownLength) {
    QLineEdit* box = w.txtPrompt[index];
    int stored = 0;
    if (auto t = promptText(w.state().image, index)) stored = static_cast<int>(qs(*t).size());
    box->setMaxLength(std::max({limit, stored, static_cast<int>(shownLength)}));
}

// read_prompt: every prompt box from its record.
void showPrompts(Form1& w) {
    std::array<std::string, kPromptBoxCount> boxes;
    for (int i = 0; i < kPromptBoxCount; ++i) boxes[i] = text(w.txtPrompt[i]);
    read_prompt(w.state().image, boxes);
    for (int i = 0; i < kPromptBoxCount; ++i) {
        const QSignalBlocker block(w.txtPrompt[i]);
        const QString shown = qs(boxes[i]);
        setPromptLimit(w, i, promptBoxWidth(w.state(), i), shown.size());
        w.txtPrompt[i]->setText(shown);
    }
}

// read_SourcePrompt: the source switch, the 32 check boxes and which boxes may be edited.
void showSourcePrompts(Form1& w) {
    try {
        const SourcePromptView view = read_SourcePrompt(w.state().image);
        const bool editable = !w.writeMode();
        const QSignalBlocker block(w.cboSource);
        w.cboSource->setCurrentIndex(view.sourceIndex);
        for (int k = 0; k < 32; ++k) {
            const int i = kFirstSourceBox + k;
            const QSignalBlocker b(w.chkSource[i]);
            w.chkSource[i]->setChecked(view.checked[k]);
            w.chkSource[i]->setEnabled(view.switchesEnabled && editable);
            w.txtPrompt[i]->setEnabled(view.boxEnabled[k] && editable);
        }
    } catch (const ImageError&) {
        // A field outside the image ends this step; the image's check code tells.
    }
}

// read_Disp, read_Type, read_Pri: the four-character summaries beside each capcode.
void showSummaries(Form1& w) {
    const PagerImage& image = w.state().image;
    for (int i = 0; i < kCapcodeCount; ++i) {
        w.tlblDisp[i]->setText(qs(read_Disp(image, i)));
        w.tlblType[i]->setText(qs(read_Type(image, i)));
        w.tlblPri[i]->setText(qs(read_Pri(image, i)));
    }
}

// read_Alert: alert lengths and memory of the status table.
void showAlertStatus(Form1& w) {
    const AlertStatus alert = read_Alert(w.state().image);
    for (int k = 0; k < 16; ++k) {
        if (alert.length[k]) w.lblLength[k]->setText(qs(*alert.length[k]));
        if (alert.memory[k]) w.lblMemory[k]->setText(qs(*alert.memory[k]));
    }
}

// The power-up box after a logo choice: bold 16 characters for the large logo, else regular 21,
// as wide as that many blanks (plus one) in its font.
void sizePowerUpBox(Form1& w) {
    QLineEdit* box = w.txtPrompt[kPowerUpBox];
    const bool bold = powerUpBold(w.state());
    QFont f = box->font();
    f.setBold(bold);
    box->setFont(f);
    setPromptLimit(w, kPowerUpBox, w.state().editor.powerUpMaxLength, 0);
    QFont measure = w.lblEdLen->font();
    measure.setPointSizeF(f.pointSizeF());
    measure.setBold(bold);
    w.lblEdLen->setFont(measure);
    const int blanks = w.state().editor.powerUpMaxLength + 1;
    w.lblEdLen->setText(QString(blanks, QLatin1Char(' ')));
    w.lblEdLen->resize(QFontMetrics(measure).horizontalAdvance(w.lblEdLen->text()), w.lblEdLen->height());
    box->resize(w.lblEdLen->width() + entryChrome(box), box->height());
}

constexpr const char* kPromptToolTip = " Small Font ( Less than 19 characters ) ";

}  // namespace

void Form1::connectPageHandlers() {
    QWidget* strip = picTabBack();

    // Capcodes.
    for (int i = 0; i < kCapcodeCount; ++i) {
        auto* p = new EntryPattern(txtAddr[i], strip);
        p->gotFocus = [this, i] { txtAddr_GotFocus(i); };
        p->keyUp = [this, i] { txtAddr_KeyUp(i); };
        p->lostFocus = [this, i] { txtAddr_LostFocus(i); };
        connect(cmdFunc[i], &QPushButton::clicked, this, [this, i] { cmdFunc_Click(i); });
    }
    connect(optAuto1, &QCheckBox::toggled, this, &Form1::optAuto1_Click);
    connect(optAuto2, &QCheckBox::toggled, this, &Form1::optAuto2_Click);

    // Frequency.
    {
        auto* p = new EntryPattern(txtFreq, strip);
        p->gotFocus = [this] { txtFreq_GotFocus(); };
        p->keyPress = [this] { txtFreq_KeyPress(); };
        p->keyUp = [this] { txtFreq_KeyUp(); };
        p->lostFocus = [this] { applyFrequencyEntry(); };
    }
    connect(cboDft, &QComboBox::currentIndexChanged, this, &Form1::cboDft_Click);
    connect(cboChannel0, &QComboBox::currentIndexChanged, this, [this] { cboChannel_Click(0); });
    connect(cboRoHS, &QComboBox::currentIndexChanged, this, &Form1::cboRoHS_Click);

    // Prompts.
    for (int i = 0; i < kPromptBoxCount; ++i) {
        auto* p = new EntryPattern(txtPrompt[i], strip);
        p->gotFocus = [this, i] { txtPrompt_GotFocus(i); };
        p->lostFocus = [this, i] { txtPrompt_LostFocus(i); };
    }
    for (int index = 0; index < 2; ++index) {
        connect(optLeft[index], &QRadioButton::clicked, this, [this, index] { optLeft_Click(index); });
        connect(optCenter[index], &QRadioButton::clicked, this, [this, index] { optCenter_Click(index); });
        connect(optRight[index], &QRadioButton::clicked, this, [this, index] { optRight_Click(index); });
    }
    connect(optDefault, &QRadioButton::clicked, this, [this] { optDefault_Click(0); });
    connect(optDefault1, &QRadioButton::clicked, this, [this] { optDefault_Click(1); });
    connect(cboSource, &QComboBox::currentIndexChanged, this, &Form1::cboSource_Click);
    connect(cboLng, &QComboBox::currentIndexChanged, this, &Form1::cboLng_Click);
    connect(cboLogo, &QComboBox::currentIndexChanged, this, &Form1::cboLogo_Click);

    // Options.
    connect(cmdAlert, &QPushButton::clicked, this, &Form1::cmdAlert_Click);
    for (int k = 0; k < 3; ++k)
        connect(cboBatLev[k], &QComboBox::currentIndexChanged, this, [this, k] { cboBatLev_Click(k); });
    for (int k = 0; k < 7; ++k) connect(chkMenu[k], &QCheckBox::toggled, this, [this, k] { chkMenu_Click(k); });
    connect(cboTone, &QComboBox::currentIndexChanged, this, &Form1::cboTone_Click);
    connect(cboZoom, &QComboBox::currentIndexChanged, this, &Form1::cboZoom_Click);
    connect(cboSLC, &QComboBox::currentIndexChanged, this, &Form1::cboSLC_Click);
    connect(cboORC, &QComboBox::currentIndexChanged, this, &Form1::cboORC_Click);
    {
        auto* p = new EntryPattern(txtPass, strip);
        p->gotFocus = [this] { txtPass_GotFocus(); };
        p->keyUp = [this] { txtPass_KeyUp(); };
        p->lostFocus = [this] { txtPass_LostFocus(); };
    }
}

// ---- Capcodes ----

void Form1::txtAddr_GotFocus(int index) { txtAddr[index]->clear(); }

void Form1::txtAddr_KeyUp(int index) {
    const Outcome o = ql480::txtAddr_KeyUp(state_.image, index, text(txtAddr[index]));
    if (o) {
        noteEdits();
        return;
    }
    showMessage(o);
    read_capcode();
    txtAddr[index]->setFocus(Qt::OtherFocusReason);
}

void Form1::txtAddr_LostFocus(int) { read_capcode(); }

void Form1::read_capcode() {
    try {
        const auto codes = ql480::read_capcode(state_.image);
        for (int i = 0; i < kCapcodeCount; ++i) {
            const QSignalBlocker block(txtAddr[i]);
            txtAddr[i]->setText(qs(codes[i]));
        }
    } catch (const ImageError&) {
        // A field outside the image ends this step; the image's check code tells.
    }
}

void Form1::cmdFunc_Click(int index) {
    FunctionBitsDialog dialog(state_.image, index, [this](const Outcome& o) {
        showMessage(o);
        showSummaries(*this);
    }, this);
    dialog.exec();
}

void Form1::optAuto1_Click() { state_.link.autoIncrease1 = optAuto1->isChecked(); }
void Form1::optAuto2_Click() { state_.link.autoIncrease2 = optAuto2->isChecked(); }

// ---- Frequency ----

void Form1::txtFreq_GotFocus() {
    txtFreq->clear();
    state_.editor.freqEntry.clear();
}

void Form1::txtFreq_KeyPress() { state_.editor.entryRejected = false; }

void Form1::txtFreq_KeyUp() {
    state_.editor.freqEntry = text(txtFreq);
    const Outcome o = ql480::txtFreq_KeyUp(state_);
    if (o) return;
    showMessage(o);
    txtFreq->setText(qs(state_.editor.freqEntry));  // the stored frequency again
    txtFreq->setFocus(Qt::OtherFocusReason);
}

void Form1::applyFrequencyEntry() {
    state_.editor.freqEntry = text(txtFreq);
    const Outcome o = ql480::applyFrequencyEntry(state_);
    if (!o) {
        showMessage(o);
        showFrequency(*this);
        // Back into the entry, emptied as any return of the focus does; a message box may have
        // left the window inactive, so the focus-in is not waited for.
        txtFreq->setFocus(Qt::OtherFocusReason);
        txtFreq_GotFocus();
        return;
    }
    txtFreq->setText(qs(state_.editor.freqEntry));
    showFrequency(*this);
    noteEdits();
}

void Form1::showStepSelectors() {
    const QSignalBlocker a(cboChannel0), b(cboRoHS);
    cboChannel0->setCurrentIndex(state_.editor.channelStep);
    cboRoHS->setCurrentIndex(state_.editor.rohsStep);
    // Both sit at one place: only the front one, the selector of the band, is shown, so the
    // one behind it takes no Tab stop and no key.
    cboChannel0->setVisible(state_.editor.channelStepVisible && !state_.editor.rohsInFront);
    cboRoHS->setVisible(state_.editor.rohsVisible && state_.editor.rohsInFront);
    if (state_.editor.rohsInFront) cboRoHS->raise();
    else cboChannel0->raise();
}

void Form1::cboDft_Click() {
    if (state_.editor.suppressEvents || cboDft->currentIndex() < 0) return;
    state_.editor.band = cboDft->currentIndex();
    showMessage(ql480::cboDft_Click(state_));
    init_ctl();
}

void Form1::cboChannel_Click(int) {
    if (state_.editor.suppressEvents || cboChannel0->currentIndex() < 0) return;
    state_.editor.channelStep = cboChannel0->currentIndex();
    showMessage(ql480::cboChannel_Click(state_));
    init_ctl();
}

void Form1::cboRoHS_Click() {
    if (state_.editor.suppressEvents || cboRoHS->currentIndex() < 0) return;
    state_.editor.rohsStep = cboRoHS->currentIndex();
    showMessage(ql480::cboRoHS_Click(state_));
    init_ctl();
}

// ---- Prompts ----

void Form1::txtPrompt_GotFocus(int index) { state_.editor.currentPrompt = index; }

void Form1::txtPrompt_LostFocus(int index) {
    const Outcome o = ql480::txtPrompt_LostFocus(state_.image, index, text(txtPrompt[index]));
    if (!o) {
        showMessage(o);
        txtPrompt[index]->setFocus(Qt::OtherFocusReason);  // the text stays as typed
        return;
    }
    showPrompts(*this);
    noteEdits();
}

namespace {
void alignPromptBox(Form1& w, int buttonIndex, PromptAlign align, QRadioButton* button) {
    ProgramState& s = w.state();
    const int box = alignButtonTarget(s, buttonIndex);
    QLineEdit* edit = w.txtPrompt[box];
    edit->setText(qs(alignPrompt(text(edit), align, promptBoxWidth(s, box))));
    // The buttons act once per click; none stays selected.
    button->setChecked(false);
    if (alignFocusesBox(s, align)) edit->setFocus(Qt::OtherFocusReason);
}
}  // namespace

void Form1::optLeft_Click(int index) { alignPromptBox(*this, index, PromptAlign::Left, optLeft[index]); }
void Form1::optCenter_Click(int index) { alignPromptBox(*this, index, PromptAlign::Centre, optCenter[index]); }
void Form1::optRight_Click(int index) { alignPromptBox(*this, index, PromptAlign::Right, optRight[index]); }

void Form1::optDefault_Click(int index) {
    (index == 0 ? optDefault : optDefault1)->setChecked(false);
    showMessage(ql480::optDefault_Click(state_, index));
    showPrompts(*this);
    const int box = state_.editor.currentPrompt;
    if (box >= 0 && box < kPromptBoxCount) txtPrompt[box]->setFocus(Qt::OtherFocusReason);
}

void Form1::cboSource_Click() {
    if (cboSource->currentIndex() < 0) return;
    showMessage(ql480::cboSource_Click(state_.image, cboSource->currentIndex()));
    showSourcePrompts(*this);
}

void Form1::cboLng_Click() {
    if (cboLng->currentIndex() < 0) return;
    showMessage(ql480::cboLng_Click(state_, cboLng->currentIndex()));
    Set_PromptEd_Width();
    showPrompts(*this);
}

void Form1::cboLogo_Click() {
    if (cboLogo->currentIndex() < 0) return;
    showMessage(ql480::cboLogo_Click(state_, cboLogo->currentIndex()));
    sizePowerUpBox(*this);
}

void Form1::Set_PromptEd_Width() {
    // Boxes 1..65 hold 21 characters in the regular prompt font; their text area is as wide
    // as 22 blanks of that font, measured at its current (possibly scaled) size.
    QFont measure = txtPrompt[kPowerUpBox]->font();
    measure.setBold(false);
    lblEdLen->setFont(measure);
    lblEdLen->setText(QString(22, QLatin1Char(' ')));
    lblEdLen->resize(QFontMetrics(measure).horizontalAdvance(lblEdLen->text()), lblEdLen->height());
    for (int i = 1; i < kPromptBoxCount; ++i) {
        QLineEdit* box = txtPrompt[i];
        setPromptLimit(*this, i, kPromptBoxWidth, 0);
        QFont f = box->font();
        f.setBold(false);
        box->setFont(f);
        box->resize(lblEdLen->width() + entryChrome(box), box->height());
        lblPrompt[i]->setToolTip(QString::fromLatin1(kPromptToolTip));
    }
    // The power-up box follows the logo.
    sizePowerUpBox(*this);
}

// ---- Options ----

void Form1::cmdAlert_Click() {
    AlertLengthsDialog dialog(state_.image, [this](const Outcome& o) {
        showMessage(o);
        showAlertStatus(*this);
    }, this);
    dialog.exec();
}

void Form1::cboBatLev_Click(int index) {
    if (cboBatLev[index]->currentIndex() < 0) return;
    // A level out of order is stored all the same; the warning comes with the outcome.
    showMessage(ql480::cboBatLev_Click(state_.image, index, cboBatLev[index]->currentIndex()));
}

void Form1::chkMenu_Click(int) {
    std::array<bool, 7> disabled{};
    for (int k = 0; k < 7; ++k) disabled[k] = chkMenu[k]->isChecked();
    const auto result = ql480::chkMenu_Click(state_, disabled);
    if (!result) return;  // events suppressed
    noteEdits();
    cboTone->setVisible(result->toneVisible);
    cboZoom->setVisible(result->zoomVisible);
    if (!result->toneVisible) {
        const QSignalBlocker block(cboTone);
        if (auto tone = read_Tone(state_.image)) cboTone->setCurrentIndex(*tone);
    }
}

void Form1::cboTone_Click() {
    if (cboTone->currentIndex() >= 0) showMessage(ql480::cboTone_Click(state_.image, cboTone->currentIndex()));
}

void Form1::cboZoom_Click() {
    if (cboZoom->currentIndex() >= 0) showMessage(ql480::cboZoom_Click(state_.image, cboZoom->currentIndex()));
}

void Form1::cboSLC_Click() {
    if (cboSLC->currentIndex() >= 0) showMessage(ql480::cboSLC_Click(state_.image, cboSLC->currentIndex()));
}

void Form1::cboORC_Click() {
    if (cboORC->currentIndex() >= 0) showMessage(ql480::cboORC_Click(state_.image, cboORC->currentIndex()));
}

void Form1::txtPass_GotFocus() { txtPass->clear(); }

void Form1::txtPass_KeyUp() {
    const Outcome o = ql480::txtPass_KeyUp(state_.image, text(txtPass));
    if (o) {
        noteEdits();
        return;
    }
    showMessage(o);
    txtPass->setText(qs(read_pass(state_.image)));
    txtPass->setFocus(Qt::OtherFocusReason);
}

void Form1::txtPass_LostFocus() { txtPass->setText(qs(read_pass(state_.image))); }

}  // namespace ql480::gui
