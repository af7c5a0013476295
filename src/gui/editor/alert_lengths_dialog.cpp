/*
 * Builds the fixed-size modal alert-length dialog over a PagerImage held by reference, fills its
 * lists from loadAlertDialog and writes each choice back through the core's setters the moment it
 * changes. The constructor lays out one personal list and fifteen mail-drop lists, loads them from
 * the image, and only then connects the change signals. Each stored change hands the rule's
 * Outcome to `changed` when one was given. OK only accepts the dialog, since every choice is
 * already stored by then.
 */
#include "gui/editor/alert_lengths_dialog.h"
#include "gui/widgets/std_text.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "core/editor/options.h"
#include "gui/widgets/face_button.h"

namespace ql480::gui {

AlertLengthsDialog::AlertLengthsDialog(PagerImage& image, std::function<void(const Outcome&)> changed, QWidget* parent)
    : QDialog(parent), image_(image), changed_(std::move(changed)) {
    setObjectName(QStringLiteral("AlertLengthsDialog"));
    setWindowTitle(QStringLiteral("Personal and Mail Drop Status Control"));
    setModal(true);
    setFixedSize(470, 372);

    auto* personalGroup = new QGroupBox(QStringLiteral("Personal and Group Alert Length"), this);
    personalGroup->setObjectName(QStringLiteral("fraPersonal"));
    personalGroup->setGeometry(8, 8, 454, 58);
    personalAlertChoice = new QComboBox(personalGroup);
    personalAlertChoice->setObjectName(QStringLiteral("cboPersonal"));
    for (const auto& item : personalAlertItems()) personalAlertChoice->addItem(qs(item));
    personalAlertChoice->setGeometry(16, 24, 120, 22);

    auto* mailGroup = new QGroupBox(QStringLiteral("Mail Drop Alert Length"), this);
    mailGroup->setObjectName(QStringLiteral("fraMail"));
    mailGroup->setGeometry(8, 72, 454, 252);
    // Fifteen drops in two columns: 0..7 fill the left column and 8..14 the right one from its
    // top, so m = 10 gives col 1, row 2, x = 240 and y = 80.
    for (int m = 0; m < 15; ++m) {
        const int col = m < 8 ? 0 : 1;
        const int row = m < 8 ? m : m - 8;
        const int x = 16 + col * 224;
        const int y = 24 + row * 28;
        // The drop's number is shown in hexadecimal, so drops 10 to 15 read A to F.
        auto* l = new QLabel(QStringLiteral("Mail Drop ") + QString::number(m + 1, 16).toUpper(), mailGroup);
        l->setObjectName(QStringLiteral("lblMailDrop_%1").arg(m));
        l->setGeometry(x, y + 3, 90, 18);
        mailDropChoices[m] = new QComboBox(mailGroup);
        mailDropChoices[m]->setObjectName(QStringLiteral("cboMailAler_%1").arg(m));
        for (const auto& item : mailAlertItems()) mailDropChoices[m]->addItem(qs(item));
        mailDropChoices[m]->setGeometry(x + 94, y, 100, 22);
    }

    okButton = new FaceButton(this);
    okButton->setObjectName(QStringLiteral("Command1"));
    okButton->setCaption(QStringLiteral("OK"));
    okButton->setGeometry(width() / 2 - 45, 334, 90, 28);

    // Loading before the connections below keeps the initial selections from being written back as
    // edits.
    loadFromImage();

    connect(personalAlertChoice, &QComboBox::currentIndexChanged, this, [this] { applyPersonalAlertLength(); });
    for (int m = 0; m < 15; ++m)
        connect(mailDropChoices[m], &QComboBox::currentIndexChanged, this, [this, m] { applyMailDropAlert(m); });
    connect(okButton, &FaceButton::clicked, this, &QDialog::accept);
}

void AlertLengthsDialog::loadFromImage() {
    loading_ = true;
    const AlertDialogView view = loadAlertDialog(image_);
    // An empty optional leaves that list's selection as it is.
    if (view.personal) personalAlertChoice->setCurrentIndex(*view.personal);
    for (int m = 0; m < 15; ++m)
        if (view.mail[m]) mailDropChoices[m]->setCurrentIndex(*view.mail[m]);
    loading_ = false;
}

void AlertLengthsDialog::applyPersonalAlertLength() {
    // Nothing is written while the lists are filled from the image, nor while the list has no
    // selection (index -1).
    if (loading_ || personalAlertChoice->currentIndex() < 0) return;
    const Outcome o = ql480::setPersonalAlertLength(image_, personalAlertChoice->currentIndex());
    if (changed_) changed_(o);
}

void AlertLengthsDialog::applyMailDropAlert(int index) {
    if (loading_ || mailDropChoices[index]->currentIndex() < 0) return;
    const Outcome o = ql480::setMailDropAlert(image_, index, mailDropChoices[index]->currentIndex());
    if (changed_) changed_(o);
}

}  // namespace ql480::gui
