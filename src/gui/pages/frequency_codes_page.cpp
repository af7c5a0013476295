/*
 * Builds the frequency and capcode page: band, frequency entry, step selectors, PLL readout,
 * table-bound signal selectors, auto-increase boxes, and capcode entries with function-bit
 * summaries. Handlers store through the document. The entries store key by key, and the band and
 * steps go through editAll. The imageChanged connection sends the Capcodes part to showCapcodes
 * and the FrequencyCodes part to showImage, and both write under signal blockers. The band, steps,
 * frequency text and baud index are read from the document's session rather than from the image.
 * build must run before a refresh, since the show methods use the controls it creates.
 */
#include "gui/pages/frequency_codes_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "core/editor/capcodes.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/options.h"
#include "core/messages.h"
#include "gui/document/configuration_document.h"
#include "gui/editor/entry_pattern.h"
#include "gui/editor/function_bits_dialog.h"
#include "gui/pages/bound_controls.h"
#include "gui/pages/page_builder.h"
#include "gui/widgets/std_text.h"

namespace ql480::gui {

FrequencyCodesPage::FrequencyCodesPage(ConfigurationDocument& document, QWidget* parent)
    : QWidget(parent), document_(document), bound_(new BoundControls(document, ImagePart::OptionVisibility, this)) {
    // showImage calls showCapcodes itself, so a change naming both parts fills the capcode entries
    // twice.
    connect(&document_, &ConfigurationDocument::imageChanged, this, [this](ImageParts parts) {
        if (parts & ImagePart::Capcodes) showCapcodes();
        if (parts & ImagePart::FrequencyCodes) showImage();
        if (parts & ImagePart::OptionVisibility) bound_->showVisibility();
    });
}

void FrequencyCodesPage::build(PageControls& controls, QWidget* commitTarget) {
    const PageBuilder page{controls};
    auto place = [&](auto* control, const QString& name) { return page.place(control, name); };
    auto editing = [&](auto* control) { return page.editing(control); };
    auto label = [&](QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h = 18) {
        return page.label(parent, name, text, x, y, w, h);
    };

    // Frequency.
    auto* frequencyGroup = place(new QGroupBox(QStringLiteral("Frequency"), this), QStringLiteral("fraFreq"));
    frequencyGroup->setGeometry(8, 6, 372, 264);
    label(frequencyGroup, QStringLiteral("lblBand"), QStringLiteral("Band"), 12, 28, 100);
    bandChoice_ = editing(place(new QComboBox(frequencyGroup), QStringLiteral("cboDft")));
    // The item index is the band number, the same value showImage takes from editor.band.
    bandChoice_->addItems(itemList(bandItems(document_.state().model())));
    bandChoice_->setGeometry(140, 25, 200, 22);
    label(frequencyGroup, QStringLiteral("lblFreq"), QStringLiteral("Frequency"), 12, 60, 100);
    frequencyEntry_ = editing(place(new QLineEdit(frequencyGroup), QStringLiteral("txtFreq")));
    frequencyEntry_->setMaxLength(kFreqEntryMaxLength);
    frequencyEntry_->setGeometry(140, 57, 90, 22);
    label(frequencyGroup, QStringLiteral("lblHz"), QStringLiteral("00Hz"), 234, 60, 40);
    channelStepLabel_ = label(frequencyGroup, QStringLiteral("lblStep"), QStringLiteral("Channel Step"), 12, 92, 120);
    // channelStepChoice_ (band 2) and rohsStepChoice_ (band 3) share one place.
    channelStepChoice_ = editing(place(new QComboBox(frequencyGroup), QStringLiteral("cboChannel_0")));
    channelStepChoice_->addItems(itemList(stepItems(document_.state().model())));
    channelStepChoice_->setGeometry(140, 89, 110, 22);
    rohsStepChoice_ = editing(place(new QComboBox(frequencyGroup), QStringLiteral("cboRoHS")));
    rohsStepChoice_->addItems(itemList(stepItems(document_.state().model())));
    rohsStepChoice_->setGeometry(140, 89, 110, 22);
    rohsStepChoice_->hide();

    auto* pllGroup = place(new QGroupBox(QStringLiteral("PLL"), frequencyGroup), QStringLiteral("picPLL"));
    pllGroup->setGeometry(12, 126, 348, 126);
    const char* captions[] = {"BFreq:", "PLL-R:", "PLL-N:", "Incd:", "Channel:"};
    const char* names[] = {"lblBfreq", "lblPLLR", "lblPLLN", "lblINCD", "lblCHANNEL"};
    QLabel** values[] = {&baseFrequencyValue_, &pllRValue_, &pllNValue_, &incrementValue_, &channelValue_};
    // The first three values go in the left column and the last two in the right. For example, i =
    // 4 (Channel) gets col 1 and row 1, so x = 184 and y = 54, with its value box at x + 64 = 248.
    for (int i = 0; i < 5; ++i) {
        const int col = i < 3 ? 0 : 1;
        const int row = i < 3 ? i : i - 3;
        const int x = 12 + col * 172;
        const int y = 24 + row * 30;
        label(pllGroup, QStringLiteral("lblPllCaption_%1").arg(i), QString::fromLatin1(captions[i]), x, y, 62);
        *values[i] = label(pllGroup, QString::fromLatin1(names[i]), QString(), x + 64, y, 96);
        (*values[i])->setFrameShape(QFrame::StyledPanel);
        (*values[i])->setStyleSheet(QStringLiteral("background: white;"));
    }

    // Signal.
    auto* signalGroup = place(new QGroupBox(QStringLiteral("Signal"), this), QStringLiteral("fraSignal"));
    signalGroup->setGeometry(8, 278, 372, 118);
    int y = 24;
    // Each Signal place gets a caption from its first row and a bound selector beside it, with
    // places 30 pixels apart.
    for (const auto& [_, rows] : bound_->rowsIn(ControlArea::Signal)) {
        page.selectorLabel(signalGroup, *rows.front(), 12, y + 3, 180);
        QComboBox* choice = bound_->makeSelector(signalGroup, rows, controls);
        choice->setGeometry(200, y, 140, 22);
        // The band rules choose the rate: the selector shows the rate the editor holds.
        if (rows.front()->field.kind == FieldKind::CboBaud) baudChoice_ = choice;
        y += 30;
    }

    // Auto increase.
    auto* autoIncreaseGroup = place(new QGroupBox(QStringLiteral("Auto Increase 1 After Write"), this), QStringLiteral("fraAuto"));
    autoIncreaseGroup->setGeometry(8, 404, 372, 80);
    autoIncrease1Box_ = editing(place(new QCheckBox(QStringLiteral("1st Capcode Auto Increase"), autoIncreaseGroup), QStringLiteral("optAuto1")));
    autoIncrease1Box_->setGeometry(12, 24, 340, 20);
    autoIncrease2Box_ = editing(place(new QCheckBox(QStringLiteral("2nd Capcode Auto Increase"), autoIncreaseGroup), QStringLiteral("optAuto2")));
    autoIncrease2Box_->setGeometry(12, 50, 340, 20);
    autoIncrease1Box_->setToolTip(QString::fromUtf8(msg::kAutoIncrease1Tip));
    autoIncrease2Box_->setToolTip(QString::fromUtf8(msg::kAutoIncrease2Tip));

    // Capcodes.
    auto* capcodeGroup = place(new QGroupBox(QStringLiteral("Capcode( Decimal Address )"), this), QStringLiteral("fraCapcode"));
    capcodeGroup->setGeometry(388, 6, 388, 500);
    const auto capcodeSwitches = bound_->rowsIn(ControlArea::CapcodeRow);
    // Capcode rows are 59 pixels apart. For example, entry 2 has top = 24 + 118 = 142, and its
    // summary line sits 27 pixels lower at 169.
    for (int i = 0; i < kCapcodeCount; ++i) {
        const int top = 24 + i * 59;
        label(capcodeGroup, QStringLiteral("lblCap_%1").arg(i), QStringLiteral("%1.").arg(i + 1), 12, top + 3, 22);
        capcodeEntries_[i] = editing(place(new QLineEdit(capcodeGroup), QStringLiteral("txtAddr_%1").arg(i)));
        capcodeEntries_[i]->setMaxLength(kCapcodeEntryMaxLength);
        capcodeEntries_[i]->setGeometry(36, top, 90, 22);
        // Only capcode indexes that have rows in the CapcodeRow area get a switch beside the
        // entry.
        if (auto on = capcodeSwitches.find(i); on != capcodeSwitches.end())
            bound_->makeSwitch(capcodeGroup, on->second, controls)->setGeometry(140, top + 1, 60, 20);
        functionBitButtons_[i] = editing(place(new QPushButton(QStringLiteral("Fun. Bit"), capcodeGroup), QStringLiteral("cmdFunc_%1").arg(i)));
        functionBitButtons_[i]->setGeometry(212, top - 1, 90, 24);
        const int sy = top + 27;
        label(capcodeGroup, QStringLiteral("lblDisp_%1").arg(i), QStringLiteral("Disable && Disp:"), 36, sy, 100);
        displaySummaries_[i] = label(capcodeGroup, QStringLiteral("tlblDisp_%1").arg(i), QString(), 138, sy, 40);
        label(capcodeGroup, QStringLiteral("lblType_%1").arg(i), QStringLiteral("Type:"), 188, sy, 38);
        typeSummaries_[i] = label(capcodeGroup, QStringLiteral("tlblType_%1").arg(i), QString(), 228, sy, 40);
        label(capcodeGroup, QStringLiteral("lblPri_%1").arg(i), QStringLiteral("Priority:"), 276, sy, 56);
        prioritySummaries_[i] = label(capcodeGroup, QStringLiteral("tlblPri_%1").arg(i), QString(), 334, sy, 40);
        for (QLabel* l : {displaySummaries_[i], typeSummaries_[i], prioritySummaries_[i]}) {
            l->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 8));
            l->setStyleSheet(QStringLiteral("color: #102448; font-weight: bold;"));
        }
    }

    // Handlers: capcodes.
    for (int i = 0; i < kCapcodeCount; ++i) {
        // Taking the focus empties the capcode entry. Each key release stores it, and leaving it
        // shows FrequencyCodes again so the entry gets the stored capcode. i is captured by value.
        auto* p = new EntryPattern(capcodeEntries_[i], commitTarget);
        p->gotFocus = [this, i] { capcodeEntries_[i]->clear(); };
        p->keyUp = [this, i] { capcodeEntryTyped(i); };
        p->lostFocus = [this] { document_.showAgain(ImagePart::FrequencyCodes); };
        connect(functionBitButtons_[i], &QPushButton::clicked, this, [this, i] { openFunctionBits(i); });
    }
    // The auto increase is the link's, not the image's.
    connect(autoIncrease1Box_, &QCheckBox::toggled, this, [this] { document_.state().link.autoIncrease1 = autoIncrease1Box_->isChecked(); });
    connect(autoIncrease2Box_, &QCheckBox::toggled, this, [this] { document_.state().link.autoIncrease2 = autoIncrease2Box_->isChecked(); });

    // Frequency.
    {
        auto* p = new EntryPattern(frequencyEntry_, commitTarget);
        p->gotFocus = [this] { frequencyEntryFocused(); };
        // Each key press clears the session's entryRejected flag before the key's release runs
        // frequencyEntryTyped.
        p->keyPress = [this] { document_.editSession([](EditorSession& e) { e.entryRejected = false; }); };
        p->keyUp = [this] { frequencyEntryTyped(); };
        p->lostFocus = [this] { applyFrequencyEntry(); };
    }
    // A band or a channel step changes every page: the whole image is shown again.
    connect(bandChoice_, &QComboBox::currentIndexChanged, this, [this] {
        // A session with suppressEvents set, or an empty selection, stores nothing. Otherwise the
        // band goes into the editor session and applyBandChoice runs inside editAll. The two step
        // handlers below follow the same pattern.
        if (document_.session().suppressEvents || bandChoice_->currentIndex() < 0) return;
        const int band = bandChoice_->currentIndex();
        document_.editAll([&](Editing e) {
            e.editor.band = band;
            return ql480::applyBandChoice(e);
        });
    });
    connect(channelStepChoice_, &QComboBox::currentIndexChanged, this, [this] {
        if (document_.session().suppressEvents || channelStepChoice_->currentIndex() < 0) return;
        const int step = channelStepChoice_->currentIndex();
        document_.editAll([&](Editing e) {
            e.editor.channelStep = step;
            return ql480::applyChannelStep(e);
        });
    });
    connect(rohsStepChoice_, &QComboBox::currentIndexChanged, this, [this] {
        if (document_.session().suppressEvents || rohsStepChoice_->currentIndex() < 0) return;
        const int step = rohsStepChoice_->currentIndex();
        document_.editAll([&](Editing e) {
            e.editor.rohsStep = step;
            return ql480::applyRohsStep(e);
        });
    });
}

void FrequencyCodesPage::capcodeEntryTyped(int index) {
    // Stored key by key; the entry shows what is typed until it is left or a key is refused.
    const std::string typed = capcodeEntries_[index]->text().toStdString();
    // The edit names no touched parts but shows Capcodes and FrequencyCodes again, so the
    // function-bit summaries are refreshed too. A refused key keeps the focus in the entry.
    const Outcome o = document_.edit({}, [&](Editing e) { return ql480::capcodeEntryTyped(e.image, index, typed); },
                                     ImagePart::Capcodes | ImagePart::FrequencyCodes);
    if (!o) capcodeEntries_[index]->setFocus(Qt::OtherFocusReason);
}

void FrequencyCodesPage::openFunctionBits(int index) {
    // The dialog edits the document's image modally for one capcode. Each change it reports goes
    // to dialogEdited with the capcode and frequency parts.
    FunctionBitsDialog dialog(document_.state().image, index, [this](const Outcome& o) {
        document_.dialogEdited(o, ImagePart::Capcodes | ImagePart::FrequencyCodes);
    }, window());
    dialog.exec();
}

// Both the visible text and the session's frequency text are emptied, so what is typed is not
// appended to the previous frequency.
void FrequencyCodesPage::frequencyEntryFocused() {
    frequencyEntry_->clear();
    document_.editSession([](EditorSession& e) { e.freqEntry.clear(); });
}

// Every key release copies the whole text into the session and runs frequencyEntryTyped. A refusal
// puts the session's text back into the entry and keeps the focus there.
void FrequencyCodesPage::frequencyEntryTyped() {
    const std::string typed = frequencyEntry_->text().toStdString();
    const Outcome o = document_.edit({}, [&](Editing e) {
        e.editor.freqEntry = typed;
        return ql480::frequencyEntryTyped(e);
    });
    if (o) return;
    frequencyEntry_->setText(qs(document_.session().freqEntry));  // the stored frequency again
    frequencyEntry_->setFocus(Qt::OtherFocusReason);
}

void FrequencyCodesPage::applyFrequencyEntry() {
    const std::string typed = frequencyEntry_->text().toStdString();
    // The frequency rules may set the frequency-lock bit, whose switch is on the status page.
    const Outcome o = document_.edit(ImagePart::FrequencyCodes | ImagePart::Options, [&](Editing e) {
        e.editor.freqEntry = typed;
        return ql480::applyFrequencyEntry(e);
    });
    if (!o) {
        // Back into the entry, emptied as any return of the focus does; a message box may have
        // left the window inactive, so the focus-in is not waited for.
        frequencyEntry_->setFocus(Qt::OtherFocusReason);
        frequencyEntryFocused();
        return;
    }
    // On success, the entry shows the frequency text the rules left in the session.
    frequencyEntry_->setText(qs(document_.session().freqEntry));
}

void FrequencyCodesPage::showImage() {
    const PagerImage& image = document_.image();
    const EditorSession& editor = document_.session();
    showCapcodes();
    // Band, frequency entry (not while it is being typed into), PLL box, step selectors and baud rate.
    {
        // Blocking the band and step selectors keeps setCurrentIndex from running their handlers,
        // which would start a new editAll during the refresh.
        const QSignalBlocker a(bandChoice_), b(channelStepChoice_), c(rohsStepChoice_), d(frequencyEntry_);
        bandChoice_->setCurrentIndex(editor.band);
        if (!frequencyEntry_->hasFocus()) frequencyEntry_->setText(qs(editor.freqEntry));
        showStepSelectors();
        // pllDisplay works from the whole state, so the PLL readout follows the session's band and
        // frequency as well as the image.
        const PllDisplay pll = pllDisplay(document_.state());
        baseFrequencyValue_->setText(qs(pll.bfreq));
        pllRValue_->setText(qs(pll.pllR));
        pllNValue_->setText(qs(pll.pllN));
        incrementValue_->setText(qs(pll.incd));
        channelValue_->setText(qs(pll.channel));
        if (baudChoice_) {
            const QSignalBlocker e(baudChoice_);
            baudChoice_->setCurrentIndex(editor.baudIndex);
        }
    }
    // Function-bit summaries beside each capcode.
    std::string (*const summaries[])(const PagerImage&, int) = {displaySummary, typeSummary, prioritySummary};
    std::array<QLabel*, 8>* targets[] = {&displaySummaries_, &typeSummaries_, &prioritySummaries_};
    for (int s = 0; s < 3; ++s) {
        try {
            for (int i = 0; i < kCapcodeCount; ++i) (*targets[s])[i]->setText(qs(summaries[s](image, i)));
        } catch (const ImageError&) {
            // A field outside the image ends this step; the image's check code tells.
        }
    }
}

void FrequencyCodesPage::showCapcodes() {
    try {
        // The texts are all computed before any entry is written, so an ImageError here leaves
        // every entry unchanged.
        const auto codes = ql480::capcodeTexts(document_.image());
        for (int i = 0; i < kCapcodeCount; ++i) {
            const QSignalBlocker block(capcodeEntries_[i]);
            capcodeEntries_[i]->setText(qs(codes[i]));
        }
    } catch (const ImageError&) {
        // A field outside the image ends this step; the image's check code tells.
    }
}

void FrequencyCodesPage::showStepSelectors() {
    const EditorSession& editor = document_.session();
    // Blocking the selectors keeps the refresh from running their editAll handlers.
    const QSignalBlocker a(channelStepChoice_), b(rohsStepChoice_);
    channelStepChoice_->setCurrentIndex(editor.channelStep);
    rohsStepChoice_->setCurrentIndex(editor.rohsStep);
    // Both sit at one place: only the front one, the selector of the band, is shown, so the
    // one behind it takes no Tab stop and no key.
    channelStepChoice_->setVisible(editor.channelStepVisible && !editor.rohsInFront);
    rohsStepChoice_->setVisible(editor.rohsVisible && editor.rohsInFront);
    // Raising the front selector keeps it on top where the two overlap.
    if (editor.rohsInFront) rohsStepChoice_->raise();
    else channelStepChoice_->raise();
    // The label goes with its selector: a band without a step selector shows neither.
    channelStepLabel_->setVisible(!channelStepChoice_->isHidden() || !rohsStepChoice_->isHidden());
}

}  // namespace ql480::gui
