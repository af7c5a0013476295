/*
 * Wraps the program state as a Qt document. Each change runs a core rule on an Editing view of the
 * state, reports the outcome's message, emits the image parts to repaint, and rechecks whether
 * there are unsaved edits. modifiedChanged fires only when that answer flips. keepTransferChanges
 * folds bytes a transfer wrote into the baseline image, so they do not count as edits.
 */
#include "gui/document/configuration_document.h"

#include "core/editor/binding.h"
#include "core/editor/image_check.h"
#include "core/editor/options.h"

namespace ql480::gui {

ConfigurationDocument::ConfigurationDocument(const model::PagerModel& pager, SiteSettings settings, QObject* parent)
    : QObject(parent), state_(pager) {
    state_.settings = std::move(settings);
}

Outcome ConfigurationDocument::edit(ImageParts touched, const std::function<Outcome(Editing)>& rule) {
    return edit(touched, rule, touched);
}

Outcome ConfigurationDocument::edit(ImageParts touched, const std::function<Outcome(Editing)>& rule, ImageParts whenRefused) {
    const Outcome outcome = rule(Editing(state_));
    report(outcome);
    // A refused rule can still repaint whenRefused, for example to put a control back to the
    // stored value. The two-argument overload repaints touched either way.
    const ImageParts changed = outcome ? touched : whenRefused;
    if (changed) emit imageChanged(changed);
    noteEdits();
    return outcome;
}

ImageParts ConfigurationDocument::editShowing(const std::function<ImageParts(Editing)>& rule) {
    const ImageParts changed = rule(Editing(state_));
    if (changed) emit imageChanged(changed);
    noteEdits();
    return changed;
}

Outcome ConfigurationDocument::editAll(const std::function<Outcome(Editing)>& rule) {
    const Outcome outcome = rule(Editing(state_));
    report(outcome);
    // Instead of naming parts, editAll repaints everything through refreshFromImage.
    refreshFromImage();
    return outcome;
}

void ConfigurationDocument::dialogEdited(const Outcome& outcome, ImageParts touched) {
    report(outcome);
    if (touched) emit imageChanged(touched);
    noteEdits();
}

int ConfigurationDocument::setContrast(int value) {
    const int grey = ql480::setContrast(state_.image, value);
    noteEdits();
    return grey;
}

void ConfigurationDocument::showAgain(ImageParts parts) {
    if (parts) emit imageChanged(parts);
}

void ConfigurationDocument::editSession(const std::function<void(EditorSession&)>& change) {
    change(state_.editor);
}

void ConfigurationDocument::report(const Outcome& outcome) {
    if (!outcome.message.empty()) emit reported(outcome);
    noteEdits();
}

void ConfigurationDocument::refreshFromImage() {
    // The rules' refresh of what the window mirrors (baud fields, logo and language, frequency);
    // it records the image's check code.
    const ImageCheck check = ql480::refreshFromImage(state_);
    // Views get whether the Controls check failed, so a control whose field value has no item can
    // be handled.
    emit imageReplaced(check.failed[static_cast<int>(ImageCheckCode::Controls)]);
    noteEdits();
}

void ConfigurationDocument::setPath(const std::string& path) {
    state_.tablePath = path;
}

void ConfigurationDocument::noteEdits() {
    const bool now = modified();
    // Nested calls such as edit then report emit modifiedChanged at most once per change of the
    // answer.
    if (now == shownModified_) return;
    shownModified_ = now;
    emit modifiedChanged(now);
}

void ConfigurationDocument::setBaseline() {
    baseline_ = state_.image;
    noteEdits();
}

void ConfigurationDocument::keepTransferChanges(const PagerImage& before) {
    // All three images must be the same size; otherwise the baseline is left as it was and every
    // difference stays an edit. Example: byte 5 was 0x10 before the transfer and the transfer
    // wrote 0x20, so baseline[5] becomes 0x20 and that byte no longer counts as modified.
    if (baseline_ && baseline_->size() == state_.image.size() && before.size() == state_.image.size()) {
        // Each byte the transfer changed is taken into the unchanged image as well; the
        // operator's own edits stay edits.
        for (int i = 0; i < state_.image.size(); ++i)
            if (state_.image[i] != before[i]) (*baseline_)[i] = state_.image[i];
    }
    noteEdits();
}

}  // namespace ql480::gui
