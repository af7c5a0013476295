/*
 * Builds the modal function-bit dialog for one capcode over a PagerImage held by reference. It has
 * three framed columns, each with a row per function bit A..D, a caption filled from the image,
 * and an OK button and a close box that both accept. The constructor loads every control from
 * loadFunctionBits before connecting any signal, so the initial values are not written back.
 * Afterwards each change is stored at once through that column's core setter, with the capcode and
 * bit index, and the Outcome goes to `changed` when one was given.
 */
#include "gui/editor/function_bits_dialog.h"
#include "gui/widgets/std_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>

#include "core/editor/options.h"
#include "gui/widgets/face_button.h"

namespace ql480::gui {

namespace {
// Row labels, indexed by the bit number f in 0..3.
const char* const kBitNames[] = {"A", "B", "C", "D"};
}  // namespace

FunctionBitsDialog::FunctionBitsDialog(PagerImage& image, int capcode, std::function<void(const Outcome&)> changed, QWidget* parent)
    : QDialog(parent), image_(image), capcode_(capcode), changed_(std::move(changed)) {
    setObjectName(QStringLiteral("FunctionBitsDialog"));
    setWindowTitle(QStringLiteral("Capcode Function Bit"));
    setModal(true);
    setFixedSize(560, 236);

    captionLabel = new QLabel(this);
    captionLabel->setObjectName(QStringLiteral("Label3"));
    captionLabel->setGeometry(16, 10, 120, 30);
    QFont big = captionLabel->font();
    big.setPointSize(16);
    big.setBold(true);
    captionLabel->setFont(big);
    captionLabel->setStyleSheet(QStringLiteral("color: #203a66;"));

    auto frame = [this](const QString& name, const QString& caption, int x, int w) {
        auto* g = new QGroupBox(caption, this);
        g->setObjectName(name);
        g->setGeometry(x, 46, w, 142);
        return g;
    };
    auto* displayGroup = frame(QStringLiteral("fraDisp"), QStringLiteral("Message Disable and Display"), 8, 196);
    auto* typeGroup = frame(QStringLiteral("fraType"), QStringLiteral("Message Type"), 210, 196);
    auto* priorityGroup = frame(QStringLiteral("fraPri"), QStringLiteral("Priority Alert Control"), 412, 140);
    // Rows sit 29 pixels apart from y = 22, so bit D (f = 3) is at y = 109, inside the
    // 142-pixel-high frames.
    for (int f = 0; f < 4; ++f) {
        const int y = 22 + f * 29;
        // Captures f and y by reference, so it only labels the row of the current pass.
        auto bitLabel = [&](QWidget* parent, const QString& name) {
            auto* l = new QLabel(QString::fromLatin1(kBitNames[f]), parent);
            l->setObjectName(name);
            l->setGeometry(12, y + 3, 16, 18);
        };
        bitLabel(displayGroup, QStringLiteral("lblDispBit_%1").arg(f));
        displayChoices[f] = new QComboBox(displayGroup);
        displayChoices[f]->setObjectName(QStringLiteral("cboDisp_%1").arg(f));
        for (const auto& item : displayItems()) displayChoices[f]->addItem(qs(item));
        displayChoices[f]->setGeometry(32, y, 152, 22);

        bitLabel(typeGroup, QStringLiteral("lblTypeBit_%1").arg(f));
        typeChoices[f] = new QComboBox(typeGroup);
        typeChoices[f]->setObjectName(QStringLiteral("cboType_%1").arg(f));
        for (const auto& item : typeItems()) typeChoices[f]->addItem(qs(item));
        // Lets up to 17 type items show in the open list before it scrolls.
        typeChoices[f]->setMaxVisibleItems(17);
        typeChoices[f]->setGeometry(32, y, 152, 22);

        // Each check box's caption comes from priorityItems() at the same bit index.
        priorityChecks[f] = new QCheckBox(qs(priorityItems()[static_cast<std::size_t>(f)]), priorityGroup);
        priorityChecks[f]->setObjectName(QStringLiteral("chkPri_%1").arg(f));
        priorityChecks[f]->setGeometry(14, y + 1, 120, 20);
    }

    okButton = new FaceButton(this);
    okButton->setObjectName(QStringLiteral("Command1"));
    okButton->setCaption(QStringLiteral("OK"));
    okButton->setGeometry(width() / 2 - 45, 198, 90, 28);
    closeBox = new CloseBox(this);
    closeBox->setObjectName(QStringLiteral("Close1"));
    // Keeps the close box 8 pixels in from the top-right corner, whatever its own width.
    closeBox->move(width() - closeBox->width() - 8, 8);

    loadFromImage();

    for (int f = 0; f < 4; ++f) {
        connect(displayChoices[f], &QComboBox::currentIndexChanged, this, [this, f] { applyDisplay(f); });
        connect(typeChoices[f], &QComboBox::currentIndexChanged, this, [this, f] { applyAlertType(f); });
        connect(priorityChecks[f], &QCheckBox::toggled, this, [this, f] { applyPriority(f); });
    }
    connect(okButton, &FaceButton::clicked, this, &QDialog::accept);
    // Closing and OK do the same, since every change is already stored.
    connect(closeBox, &CloseBox::clicked, this, &QDialog::accept);
}

void FunctionBitsDialog::loadFromImage() {
    loading_ = true;
    const FunctionBitView view = loadFunctionBits(image_, capcode_);
    captionLabel->setText(qs(view.caption));
    for (int f = 0; f < 4; ++f) {
        // A byte no item stands for leaves the list without a selection.
        displayChoices[f]->setCurrentIndex(view.disp[f]);
        typeChoices[f]->setCurrentIndex(view.type[f]);
        priorityChecks[f]->setChecked(view.pri[f]);
    }
    loading_ = false;
}

void FunctionBitsDialog::applyDisplay(int index) {
    // Skipped while loading, and also when the list shows no selection, as it does after loading a
    // byte no item stands for.
    if (loading_ || displayChoices[index]->currentIndex() < 0) return;
    const Outcome o = ql480::setFunctionBitDisplay(image_, capcode_, index, displayChoices[index]->currentIndex());
    if (changed_) changed_(o);
}

void FunctionBitsDialog::applyAlertType(int index) {
    if (loading_ || typeChoices[index]->currentIndex() < 0) return;
    const Outcome o = ql480::setFunctionBitAlertType(image_, capcode_, index, typeChoices[index]->currentIndex());
    if (changed_) changed_(o);
}

void FunctionBitsDialog::applyPriority(int index) {
    // A check box always has a state, so only the loading guard applies.
    if (loading_) return;
    const Outcome o = ql480::setFunctionBitPriority(image_, capcode_, index, priorityChecks[index]->isChecked());
    if (changed_) changed_(o);
}

}  // namespace ql480::gui
