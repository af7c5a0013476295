#include "gui/editor/function_bits_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>

#include "core/editor/options.h"
#include "gui/widgets/ncommand.h"

namespace ql480::gui {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
const char* const kBitNames[] = {"A", "B", "C", "D"};
}  // namespace

FunctionBitsDialog::FunctionBitsDialog(PagerImage& image, int capcode, std::function<void(const Outcome&)> changed, QWidget* parent)
    : QDialog(parent), image_(image), capcode_(capcode), changed_(std::move(changed)) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Capcode Function Bit"));
    setModal(true);
    setFixedSize(560, 236);

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(16, 10, 120, 30);
    QFont big = Label3->font();
    big.setPointSize(16);
    big.setBold(true);
    Label3->setFont(big);
    Label3->setStyleSheet(QStringLiteral("color: #203a66;"));

    auto frame = [this](const QString& name, const QString& caption, int x, int w) {
        auto* g = new QGroupBox(caption, this);
        g->setObjectName(name);
        g->setGeometry(x, 46, w, 142);
        return g;
    };
    auto* fraDisp = frame(QStringLiteral("fraDisp"), QStringLiteral("Message Disable and Display"), 8, 196);
    auto* fraType = frame(QStringLiteral("fraType"), QStringLiteral("Message Type"), 210, 196);
    auto* fraPri = frame(QStringLiteral("fraPri"), QStringLiteral("Priority Alert Control"), 412, 140);
    for (int f = 0; f < 4; ++f) {
        const int y = 22 + f * 29;
        auto bitLabel = [&](QWidget* parent, const QString& name) {
            auto* l = new QLabel(QString::fromLatin1(kBitNames[f]), parent);
            l->setObjectName(name);
            l->setGeometry(12, y + 3, 16, 18);
        };
        bitLabel(fraDisp, QStringLiteral("lblDispBit_%1").arg(f));
        cboDisp[f] = new QComboBox(fraDisp);
        cboDisp[f]->setObjectName(QStringLiteral("cboDisp_%1").arg(f));
        for (const auto& item : displayItems()) cboDisp[f]->addItem(qs(item));
        cboDisp[f]->setGeometry(32, y, 152, 22);

        bitLabel(fraType, QStringLiteral("lblTypeBit_%1").arg(f));
        cboType[f] = new QComboBox(fraType);
        cboType[f]->setObjectName(QStringLiteral("cboType_%1").arg(f));
        for (const auto& item : typeItems()) cboType[f]->addItem(qs(item));
        cboType[f]->setMaxVisibleItems(17);
        cboType[f]->setGeometry(32, y, 152, 22);

        chkPri[f] = new QCheckBox(qs(priorityItems()[static_cast<std::size_t>(f)]), fraPri);
        chkPri[f]->setObjectName(QStringLiteral("chkPri_%1").arg(f));
        chkPri[f]->setGeometry(14, y + 1, 120, 20);
    }

    Command1 = new Ncommand(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setCaption(QStringLiteral("OK"));
    Command1->setGeometry(width() / 2 - 45, 198, 90, 28);
    Close1 = new Close(this);
    Close1->setObjectName(QStringLiteral("Close1"));
    Close1->move(width() - Close1->width() - 8, 8);

    loadFromImage();

    for (int f = 0; f < 4; ++f) {
        connect(cboDisp[f], &QComboBox::currentIndexChanged, this, [this, f] { applyDisplay(f); });
        connect(cboType[f], &QComboBox::currentIndexChanged, this, [this, f] { applyAlertType(f); });
        connect(chkPri[f], &QCheckBox::toggled, this, [this, f] { applyPriority(f); });
    }
    connect(Command1, &Ncommand::Click, this, &QDialog::accept);
    connect(Close1, &Close::Click, this, &QDialog::accept);
}

void FunctionBitsDialog::loadFromImage() {
    loading_ = true;
    const FunctionBitView view = loadFunctionBits(image_, capcode_);
    Label3->setText(qs(view.caption));
    for (int f = 0; f < 4; ++f) {
        // A byte no item stands for leaves the list without a selection.
        cboDisp[f]->setCurrentIndex(view.disp[f]);
        cboType[f]->setCurrentIndex(view.type[f]);
        chkPri[f]->setChecked(view.pri[f]);
    }
    loading_ = false;
}

void FunctionBitsDialog::applyDisplay(int index) {
    if (loading_ || cboDisp[index]->currentIndex() < 0) return;
    const Outcome o = ql480::setFunctionBitDisplay(image_, capcode_, index, cboDisp[index]->currentIndex());
    if (changed_) changed_(o);
}

void FunctionBitsDialog::applyAlertType(int index) {
    if (loading_ || cboType[index]->currentIndex() < 0) return;
    const Outcome o = ql480::setFunctionBitAlertType(image_, capcode_, index, cboType[index]->currentIndex());
    if (changed_) changed_(o);
}

void FunctionBitsDialog::applyPriority(int index) {
    if (loading_) return;
    const Outcome o = ql480::setFunctionBitPriority(image_, capcode_, index, chkPri[index]->isChecked());
    if (changed_) changed_(o);
}

}  // namespace ql480::gui
