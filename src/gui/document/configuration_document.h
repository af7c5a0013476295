#pragma once
// ConfigurationDocument: the configuration the window edits (the image, the editor's session,
// the file it came from and whether it was changed since). Every change made through the
// core's editing rules goes through it, and it tells its views what changed: they repaint on
// its signals, never on a handler's call.
#include <QFlags>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "core/outcome.h"
#include "core/program_state.h"

namespace ql480::gui {

// What an edit changed, in the groups the pages show.
enum class ImagePart : unsigned {
    Capcodes = 1u << 0,          // the capcode numbers
    FrequencyCodes = 1u << 1,    // band, frequency, PLL values, channel steps, baud rate, function-bit summaries
    Options = 1u << 2,           // lockout, frequency lock, contrast, pager menu, password, battery, alert status, tone, zoom
    Prompts = 1u << 3,           // prompt texts, language, logo and the boxes' lengths
    PowerUpSize = 1u << 4,       // the power-up box's length and font (the logo)
    SourcePrompts = 1u << 5,     // source selector and switches, which source boxes are editable
    OptionVisibility = 1u << 6,  // which bound switches are offered
};
Q_DECLARE_FLAGS(ImageParts, ImagePart)
Q_DECLARE_OPERATORS_FOR_FLAGS(ImageParts)

class ConfigurationDocument : public QObject {
    Q_OBJECT
public:
    ConfigurationDocument(const model::PagerModel& pager, SiteSettings settings, QObject* parent = nullptr);

    // Everything the window holds for this configuration. The link's code and the tests change
    // it directly and then call refreshFromImage(); editing goes through edit().
    ProgramState& state() { return state_; }
    const ProgramState& state() const { return state_; }
    const PagerImage& image() const { return state_.image; }
    const EditorSession& session() const { return state_.editor; }
    const SiteSettings& settings() const { return state_.settings; }

    // Runs an editing rule: reports its outcome, then that `touched` changed (`whenRefused`
    // instead when the rule refused: what is shown again from the image), then the modified state.
    Outcome edit(ImageParts touched, const std::function<Outcome(Editing)>& rule);
    Outcome edit(ImageParts touched, const std::function<Outcome(Editing)>& rule, ImageParts whenRefused);
    // A rule that says itself what it changed (none when it did nothing).
    ImageParts editShowing(const std::function<ImageParts(Editing)>& rule);
    // The same for a rule that changes every page (band, channel step): the whole image is shown again.
    Outcome editAll(const std::function<Outcome(Editing)>& rule);
    // A rule applied by a dialog on the image: its outcome and what it changed.
    void dialogEdited(const Outcome& outcome, ImageParts touched);
    // The contrast as the slider stores it (limited to its range); returns the label's grey level.
    int setContrast(int value);
    // The views show `parts` again from the image, unchanged: an entry box that shows what is
    // typed shows what the rules stored once it is left.
    void showAgain(ImageParts parts);
    // Changes of the editor's session alone (the entry being typed, the focus).
    void editSession(const std::function<void(EditorSession&)> &change);
    // Reports an outcome of a rule run outside edit() (start-up, files, the link).
    void report(const Outcome& outcome);

    // Runs the rules' refresh of what the window mirrors and shows the whole image again.
    void refreshFromImage();

    // The table file the configuration belongs to ("" when none holds it yet).
    const std::string& path() const { return state_.tablePath; }
    void setPath(const std::string& path);

    // Unsaved edits: the image differs from the one last opened, saved or left by start-up.
    bool modified() const { return baseline_ && !(state_.image == *baseline_); }
    // Re-reads whether the image still matches the saved one.
    void noteEdits();
    // The image as it is now counts as unchanged.
    void setBaseline();
    // What a transfer stored on its own since `before` is no edit.
    void keepTransferChanges(const PagerImage& before);

signals:
    void reported(const ql480::Outcome& outcome);
    void imageChanged(ql480::gui::ImageParts parts);
    // The whole image is to be shown again; `controlsFail` when the image's controls check failed.
    void imageReplaced(bool controlsFail);
    void modifiedChanged(bool modified);

private:
    ProgramState state_;
    std::optional<PagerImage> baseline_;  // empty until start-up ends
    bool shownModified_ = false;
};

}  // namespace ql480::gui
