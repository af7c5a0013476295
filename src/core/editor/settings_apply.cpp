/*
 * Puts a configuration written as named setting lines back into a program state, and derives such
 * lines from an image. applySettingLines first checks every line, then applies the values to a
 * copy in apply order through applyValues. It may lay the start-up configuration's bytes under
 * them, writes the byte lines, re-derives the selectors as after an Open, and checks the computed
 * lines before it commits the copy. configurationLines works the other way: it lists each
 * non-action setting's value, then adds byte lines for whatever those values fail to reproduce
 * when applied onto the start-up configuration. startUpOpened keeps the last start-up state per
 * thread, because both paths ask for it several times.
 */
#include "core/editor/settings_apply.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "core/editor/binding.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/settings.h"
#include "core/editor/startup.h"
#include "core/image/band_recognition.h"
#include "core/messages.h"

namespace ql480 {

namespace {

std::string valueOf(const Setting& setting, const ProgramState& s) {
    // A setting with no getter shows an empty value. A getter that throws shows the cannotBeShown
    // text instead, so the line is still listed.
    if (!setting.get) return {};
    try {
        return setting.get(s);
    } catch (const std::exception& e) {
        return msg::cannotBeShown(e.what());
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "byte.0x7F0" -> 0x7F0; -1 when the name is no byte line's.
int byteAddress(const std::string& name) {
    const std::string prefix = kBytePrefix;
    // One to three hex digits must follow the prefix, so addresses reach at most 0xFFF. "byte.0x"
    // and "byte.0x1000" both give -1.
    if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() || name.size() > prefix.size() + 3) return -1;
    int a = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const int d = hexDigit(name[i]);
        if (d < 0) return -1;
        a = a * 16 + d;
    }
    return a;
}

std::string byteName(int address) {
    char buf[16];
    // The address is always printed as three upper-case digits, so 0x7F becomes "byte.0x07F",
    // which byteAddress reads back as 0x7F.
    std::snprintf(buf, sizeof buf, "%s%03X", kBytePrefix, static_cast<unsigned>(address));
    return buf;
}

std::string hex2(int v) {
    char buf[4];
    // Only the low byte is printed, so 0x1A3 gives "A3".
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(v & 0xFF));
    return buf;
}

// The last two addresses, last() - 1 and last(), count as the checksum pair. Byte lines may not
// set them, and the byte loops below stop at last() - 2.
bool isChecksumByte(const PagerImage& image, int address) { return address >= image.last() - 1; }

// The settings' values (no byte lines) applied as `apply` does.
ApplyResult applyValues(ProgramState& s, const std::vector<SettingLine>& lines, const std::vector<int>& settingOf) {
    ApplyResult r;
    auto note = [&](const std::string& m) {
        if (!m.empty() && std::find(r.notes.begin(), r.notes.end(), m) == r.notes.end()) r.notes.push_back(m);
    };
    const auto& order = settingsInApplyOrder(s.model());
    // lineOf maps each position in the apply order to the line naming that setting, so the loop
    // below follows the apply order whatever the order of the lines. Rest and byte lines have
    // settingOf -1 and never appear here.
    std::vector<int> lineOf(order.size(), -1);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (settingOf[i] >= 0) lineOf[static_cast<std::size_t>(settingOf[i])] = static_cast<int>(i);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const int i = lineOf[k];
        const Setting& st = order[k];
        // Settings with no line, computed settings (compared later by checkComputed) and settings
        // with no `set` are skipped.
        if (i < 0 || st.computed || !st.set) continue;
        const SettingLine& l = lines[static_cast<std::size_t>(i)];
        // A raw "(value N)" is not applied; the byte lines that accompany it carry that value.
        if (isRawValue(l.value)) continue;
        // A value the state already shows is not stored again. Settings marked applyEvenIfShown,
        // such as the frequency, are stored anyway, because what they store depends on the
        // selections applied before them.
        if (!st.applyEvenIfShown && valueOf(st, s) == l.value) continue;
        Outcome o;
        try {
            // applyValue takes precedence over set. An exception thrown by either becomes a
            // refusal of this line.
            o = (st.applyValue ? st.applyValue : st.set)(s, l.value);
        } catch (const std::exception& e) {
            o = Outcome::refused(e.what());
        }
        // The first refusal ends the run and records its line index. The callers apply to a copy,
        // so a partial run changes nothing they keep.
        if (!o) {
            r.ok = false;
            r.refusedLine = i;
            r.why = o.message;
            return r;
        }
        note(o.message);
    }
    return r;
}

// Computed lines say what the rules computed; one that differs was edited by hand.
ApplyResult checkComputed(const ProgramState& s, const std::vector<SettingLine>& lines, const std::vector<int>& settingOf) {
    ApplyResult r;
    const auto& order = settingsInApplyOrder(s.model());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Only the lines of computed settings are compared with what the rules computed, and the
        // first mismatch is refused.
        if (settingOf[i] < 0 || !order[static_cast<std::size_t>(settingOf[i])].computed) continue;
        const SettingLine& l = lines[i];
        const std::string computed = valueOf(order[static_cast<std::size_t>(settingOf[i])], s);
        if (computed == l.value) continue;
        r.ok = false;
        r.refusedLine = static_cast<int>(i);
        r.why = msg::computedLineDiffers(l.name, computed, l.value);
        return r;
    }
    return r;
}

}  // namespace

bool isRawValue(const std::string& value) {
    // The value needs the "(value " prefix, at least one character inside and a closing ")".
    // "(value 7)" qualifies; "(value )" is only 8 characters and does not.
    return value.rfind("(value ", 0) == 0 && value.size() > 8 && value.back() == ')';
}

ProgramState openedState(const model::PagerModel& pager, const PagerImage& image, const SiteSettings& site) {
    ProgramState s(pager);
    s.settings = site;
    s.image = image;
    // The band is chosen from the image before the refresh, so the refreshed controls follow that
    // band.
    selectBandFromImage(s);
    refreshAfterLoad(s);
    return s;
}

ProgramState startUpOpened(const model::PagerModel& pager, const SiteSettings& site) {
    // The last site's is kept: a show and an apply ask for it several times.
    static thread_local std::optional<std::pair<SiteSettings, ProgramState>> last;
    auto same = [](const SiteSettings& a, const SiteSettings& b) {
        return a.companyName == b.companyName && a.powerUpText == b.powerUpText &&
               a.rdKeySwitchAlert == b.rdKeySwitchAlert && a.defaultChannelStep == b.defaultChannelStep &&
               a.ignoreFileCheck == b.ignoreFileCheck;
    };
    // The cache answers only for the same model object and equal values of these five site fields.
    // The copy still takes the full `site`, since other fields may differ, and it is returned by
    // value so the caller cannot change the cached state.
    if (last && &last->second.model() == &pager && same(last->first, site)) {
        ProgramState s = last->second;
        s.settings = site;
        return s;
    }
    ProgramState made = startupState(pager, site);
    // Saving stores the checksum; opening reads the band and refreshes.
    last.emplace(site, openedState(pager, made.image, site));
    return last->second;
}

ApplyResult applySettingLines(ProgramState& s, const std::vector<SettingLine>& lines) {
    ApplyResult r;
    auto refuse = [&](std::size_t i, const std::string& why) {
        r.ok = false;
        r.refusedLine = static_cast<int>(i);
        r.why = why;
        return r;
    };
    // This first pass checks every line before any value is applied: repeated names, the rest
    // line's value, byte lines and unknown names.
    std::vector<int> settingOf(lines.size(), -1);
    std::map<std::string, std::size_t> seen;
    bool restStartUp = false;
    std::vector<std::pair<int, int>> bytes;  // address, value
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const SettingLine& l = lines[i];
        // A repeated name is refused at its second occurrence, and the message quotes the line
        // number of the first.
        if (auto [it, fresh] = seen.emplace(l.name, i); !fresh)
            return refuse(i, msg::givenTwice(l.name, lines[it->second].line));
        if (l.name == kRestName) {
            if (l.value != kRestStartUp && l.value != "kept")
                return refuse(i, msg::notAValueOf(l.value, kRestName, "start-up or kept"));
            restStartUp = l.value == kRestStartUp;
            continue;
        }
        if (const int a = byteAddress(l.name); a >= 0) {
            // A byte value must be exactly two hex digits, so "41" gives 0x41 while "4" or "0x41"
            // gives -1 and is refused.
            const int hi = l.value.size() == 2 ? hexDigit(l.value[0]) : -1;
            const int lo = l.value.size() == 2 ? hexDigit(l.value[1]) : -1;
            // Addresses past the image, or in the checksum pair, are refused. The message gives
            // last() - 2 as the highest allowed address and the name without "byte.", so
            // "byte.0x7F0" shows as "0x7F0".
            if (a > s.image.last() || isChecksumByte(s.image, a))
                return refuse(i, msg::noSuchByte(l.name.substr(5), s.image.last() - 2));
            if (hi < 0 || lo < 0) return refuse(i, msg::notAByte(l.value));
            bytes.emplace_back(a, hi * 16 + lo);
            continue;
        }
        settingOf[i] = applyOrderIndex(s.model(), l.name);
        if (settingOf[i] < 0) return refuse(i, msg::unknownSetting(l.name));
    }

    // All the work is done on a copy, and `s` is replaced only at the end, which makes the apply
    // all or nothing.
    ProgramState work = s;
    r = applyValues(work, lines, settingOf);
    if (!r.ok) return r;
    if (restStartUp) {
        // The bytes the settings left from the file's image take the start-up configuration's:
        // those where the same settings applied onto it give something else.
        ProgramState base = startUpOpened(s.model(), s.settings);
        // The same lines are applied onto the start-up state. When that succeeds and the sizes
        // match, every non-checksum byte is taken from that state, which carries the same
        // settings. When it refuses, `work` keeps the file's bytes.
        const ApplyResult onBase = applyValues(base, lines, settingOf);
        if (onBase.ok && base.image.size() == work.image.size())
            for (int a = 0; a + 2 <= work.image.last(); ++a) work.image[a] = base.image[a];
    }
    // Byte lines go last, so they override both the settings and the start-up rest.
    for (const auto& [a, v] : bytes) work.image[a] = static_cast<std::uint8_t>(v);
    if (!bytes.empty() || restStartUp) {
        // The selectors follow the bytes put back, as after an Open; the bytes stay as given.
        ProgramState reopened = openedState(work.model(), work.image, work.settings);
        // The editor's selections are rebuilt from the final image as after an Open. The firmware
        // generation is carried over, because it is a selection that is not read back from the
        // image.
        const bool legacy = work.editor.legacyFirmware;
        work.editor = reopened.editor;
        work.editor.legacyFirmware = legacy;
    }
    // Computed lines are checked against the final state, after the byte lines and the reopen.
    if (const ApplyResult computed = checkComputed(work, lines, settingOf); !computed.ok) return computed;
    const std::vector<std::string> notes = r.notes;
    s = std::move(work);
    r.notes = notes;
    return r;
}

std::vector<SettingLine> configurationLines(const ProgramState& s) {
    const std::vector<Setting>& all = settingsTable(s.model());
    auto linesOf = [&](const ProgramState& st) {
        std::vector<SettingLine> lines;
        for (const Setting& setting : all) {
            // Actions store no value of their own, so they get no line.
            if (setting.kind == ValueKind::Action) continue;
            lines.push_back({0, {}, setting.name, valueOf(setting, st)});
        }
        return lines;
    };
    auto settingIndices = [&](const std::vector<SettingLine>& lines) {
        std::vector<int> settingOf;
        for (const auto& l : lines) settingOf.push_back(applyOrderIndex(s.model(), l.name));
        return settingOf;
    };
    // Bytes the lines do not put back when applied onto the start-up configuration; -1 when they
    // are refused there.
    auto missing = [&](std::vector<SettingLine>& lines, std::vector<int>* where) {
        ProgramState base = startUpOpened(s.model(), s.settings);
        const std::vector<int> settingOf = settingIndices(lines);
        ApplyResult r = applyValues(base, lines, settingOf);
        // A value the rules refuse (a frequency off the band's grids, read from a pager) is
        // kept as bytes instead.
        for (int tries = 0; !r.ok && r.refusedLine >= 0 && tries < 8; ++tries) {
            auto& refused = lines[static_cast<std::size_t>(r.refusedLine)];
            if (isRawValue(refused.value)) break;
            refused.value = "(value " + refused.value + ")";
            base = startUpOpened(s.model(), s.settings);
            r = applyValues(base, lines, settingOf);
        }
        // The result is -1 when the lines are still refused or the sizes differ. Otherwise it
        // counts the non-checksum bytes in which the start-up result differs from the image.
        if (!r.ok || base.image.size() != s.image.size()) return -1;
        int n = 0;
        for (int a = 0; a + 2 <= s.image.last(); ++a) {
            if (base.image[a] == s.image[a]) continue;
            ++n;
            if (where) where->push_back(a);
        }
        return n;
    };

    // The firmware generation and the "Auto" step are selections, not bytes: take those that
    // reproduce the stored synthesizer values, the current ones first.
    ProgramState shown = s;
    std::vector<SettingLine> best = linesOf(shown);
    int bestMissing = missing(best, nullptr);
    // The lines as currently shown are tried first. Only if they leave bytes unreproduced, or are
    // refused, are other selections tried.
    if (bestMissing != 0) {
        // Both firmware generations are tried, the current one first, with every step item on
        // whichever step selector the band uses; a band using neither tries only step 0. The
        // strict < keeps the earliest candidate on ties, so the current selections win a tie.
        for (bool legacy : {shown.editor.legacyFirmware, !shown.editor.legacyFirmware}) {
            for (int step = 0; step < static_cast<int>(stepItems(s.model()).size()); ++step) {
                ProgramState candidate = s;
                candidate.editor.legacyFirmware = legacy;
                const StepSelector selector = stepSelectorOf(candidate.model(), candidate.editor.band);
                if (selector == StepSelector::Channel) candidate.editor.channelStep = step;
                else if (selector == StepSelector::RoHS) candidate.editor.rohsStep = step;
                else if (step > 0) continue;
                std::vector<SettingLine> lines = linesOf(candidate);
                const int m = missing(lines, nullptr);
                if (m >= 0 && (bestMissing < 0 || m < bestMissing)) {
                    best = std::move(lines);
                    bestMissing = m;
                }
            }
        }
    }
    std::vector<int> addresses;
    // missing runs again on `best` to collect the differing addresses. It wraps refused values
    // inside `best` itself, so this run applies the same lines that were counted.
    missing(best, &addresses);
    // The rest line follows the settings and the byte lines follow it, matching the order in which
    // applySettingLines lays the start-up bytes and then the byte lines.
    best.push_back({0, {}, kRestName, kRestStartUp});
    if (bestMissing < 0) {
        // Not even the start-up configuration takes these values: every byte is given.
        addresses.clear();
        for (int a = 0; a + 2 <= s.image.last(); ++a) addresses.push_back(a);
    }
    // hex2 always gives two digits, which is the only byte value that applySettingLines accepts.
    for (int a : addresses) best.push_back({0, {}, byteName(a), hex2(s.image[a])});
    return best;
}

}  // namespace ql480
