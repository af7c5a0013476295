#include "gui/editor/alert_lengths_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "core/editor/options.h"
#include "gui/widgets/ncommand.h"

namespace ql480::gui {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

AlertLengthsDialog::AlertLengthsDialog(PagerImage& image, std::function<void(const Outcome&)> changed, QWidget* parent)
    : QDialog(parent), image_(image), changed_(std::move(changed)) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Personal and Mail Drop Status Control"));
    setModal(true);
    setFixedSize(470, 372);

    auto* fraPersonal = new QGroupBox(QStringLiteral("Personal and Group Alert Length"), this);
    fraPersonal->setObjectName(QStringLiteral("fraPersonal"));
    fraPersonal->setGeometry(8, 8, 454, 58);
    cboPersonal = new QComboBox(fraPersonal);
    cboPersonal->setObjectName(QStringLiteral("cboPersonal"));
    for (const auto& item : personalAlertItems()) cboPersonal->addItem(qs(item));
    cboPersonal->setGeometry(16, 24, 120, 22);

    auto* fraMail = new QGroupBox(QStringLiteral("Mail Drop Alert Length"), this);
    fraMail->setObjectName(QStringLiteral("fraMail"));
    fraMail->setGeometry(8, 72, 454, 252);
    for (int m = 0; m < 15; ++m) {
        const int col = m < 8 ? 0 : 1;
        const int row = m < 8 ? m : m - 8;
        const int x = 16 + col * 224;
        const int y = 24 + row * 28;
        auto* l = new QLabel(QStringLiteral("Mail Drop ") + QString::number(m + 1, 16).toUpper(), fraMail);
        l->setObjectName(QStringLiteral("lblMailDrop_%1").arg(m));
        l->setGeometry(x, y + 3, 90, 18);
        cboMailAler[m] = new QComboBox(fraMail);
        cboMailAler[m]->setObjectName(QStringLiteral("cboMailAler_%1").arg(m));
        for (const auto& item : mailAlertItems()) cboMailAler[m]->addItem(qs(item));
        cboMailAler[m]->setGeometry(x + 94, y, 100, 22);
    }

    Command1 = new Ncommand(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setCaption(QStringLiteral("OK"));
    Command1->setGeometry(width() / 2 - 45, 334, 90, 28);

    loadFromImage();

    connect(cboPersonal, &QComboBox::currentIndexChanged, this, [this] { applyPersonalAlertLength(); });
    for (int m = 0; m < 15; ++m)
        connect(cboMailAler[m], &QComboBox::currentIndexChanged, this, [this, m] { applyMailDropAlert(m); });
    connect(Command1, &Ncommand::Click, this, &QDialog::accept);
}

void AlertLengthsDialog::loadFromImage() {
    loading_ = true;
    const AlertDialogView view = loadAlertDialog(image_);
    if (view.personal) cboPersonal->setCurrentIndex(*view.personal);
    for (int m = 0; m < 15; ++m)
        if (view.mail[m]) cboMailAler[m]->setCurrentIndex(*view.mail[m]);
    loading_ = false;
}

void AlertLengthsDialog::applyPersonalAlertLength() {
    if (loading_ || cboPersonal->currentIndex() < 0) return;
    const Outcome o = ql480::setPersonalAlertLength(image_, cboPersonal->currentIndex());
    if (changed_) changed_(o);
}

void AlertLengthsDialog::applyMailDropAlert(int index) {
    if (loading_ || cboMailAler[index]->currentIndex() < 0) return;
    const Outcome o = ql480::setMailDropAlert(image_, index, cboMailAler[index]->currentIndex());
    if (changed_) changed_(o);
}

}  // namespace ql480::gui
