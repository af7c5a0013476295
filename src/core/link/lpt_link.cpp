#include "core/link/lpt_link.h"

#include "core/editor/image_check.h"
#include "core/image/address_map.h"
#include "core/image/band_recognition.h"

namespace ql480 {

// ---- timing ---------------------------------------------------------------------------

namespace {

// One pass of the counted wait loop; volatile so the compiler keeps every pass.
void spinPasses(long passes) {
    volatile long counter = 0;
    for (long i = 0; i < passes; ++i) counter = counter + 1;
}

}  // namespace

LptTimer::LptTimer(Clock& clock, Source source) : clock_(clock), source_(source) {
    if (source_ == Source::CountedLoop) calibrate();
}

// Counts loop passes, reading the millisecond clock every 1000 passes, until more than
// 25 ms have passed: passes / 1000 then takes about 25 µs.
void LptTimer::calibrate() {
    long passes = 0;
    const std::int64_t begin = clock_.nowMs();
    do {
        spinPasses(1000);
        passes += 1000;
    } while (clock_.nowMs() - begin <= 25);
    loopLength_ = passes / 1000;
}

void LptTimer::bitWait() {
    ++bitWaits_;
    if (source_ == Source::CountedLoop) {
        // Two calibrated lengths and one pass: more than 50 µs.
        spinPasses(2 * loopLength_ + 1);
        return;
    }
    const std::int64_t begin = clock_.nowUs();
    while (clock_.nowUs() - begin <= kBitWaitUs) {
    }
}

// ---- bus --------------------------------------------------------------------------------

void LptBus::start() {
    put(kLptIdle);
    wait();
    put(kLptDataLow);
    wait();
    put(kLptBothLow);
    wait();
}

void LptBus::stop() {
    put(kLptBothLow);
    wait();
    put(kLptDataLow);
    wait();
    put(kLptIdle);
    wait();
}

bool LptBus::sendByte(std::uint8_t value) {
    for (int bit = 7; bit >= 0; --bit) {
        if (value & (1 << bit))
            dataHigh();
        else
            dataLow();
        wait();
        clockHigh();
        wait();
        clockLow();
        wait();
    }
    dataHigh();  // release the line for the acknowledge
    wait();
    clockHigh();
    wait();
    const bool acknowledged = dataLineLow();
    clockLow();
    wait();
    return acknowledged;
}

std::uint8_t LptBus::receiveBits() {
    dataHigh();
    int value = 0;
    for (int bit = 0; bit < 8; ++bit) {
        value <<= 1;
        clockHigh();
        wait();
        if (!dataLineLow()) value |= 1;
        clockLow();
        wait();
    }
    return static_cast<std::uint8_t>(value);
}

void LptBus::answer(bool acknowledge) {
    if (acknowledge)
        dataLow();
    else
        dataHigh();
    wait();
    clockHigh();
    wait();
    clockLow();
    wait();
}

std::uint8_t LptBus::receiveByte(bool acknowledge) {
    const std::uint8_t value = receiveBits();
    answer(acknowledge);
    return value;
}

bool LptBus::addressWithRetry(int address) {
    const std::uint8_t device = lptDeviceAddress(address);
    for (int attempt = 0; attempt < kAddressAttempts; ++attempt) {
        start();
        if (sendByte(device)) return true;
    }
    return false;
}

bool LptBus::probe(std::uint16_t base) {
    setBase(base);
    const auto status = static_cast<std::uint16_t>(base + 1);
    stop();
    timer_.pauseMs(50);
    stop();
    timer_.pauseMs(50);
    clockLow();
    port_.out(base, static_cast<std::uint8_t>(port_.in(base) | 2));
    timer_.pauseMs(50);
    (void)port_.in(status);
    port_.out(base, static_cast<std::uint8_t>(port_.in(base) & 0xFD));
    timer_.pauseMs(50);
    const bool passed = (port_.in(status) & 8) == 0;
    stop();
    return passed;
}

// ---- link operations ----------------------------------------------------------------------

void LptLink::fail(const std::string& text) {
    op_.message(text, Icon::None);
    state_.link.transferFailed = true;
}

bool LptLink::lpt_detect() {
    bus_.setDataImage(kLptIdle);
    for (std::uint16_t base : kLptBases) {
        if (bus_.probe(base)) return true;
    }
    op_.message("The Programmed Board is not responding!", Icon::Exclamation);
    return false;
}

std::optional<std::uint8_t> LptLink::readByte(int address) {
    if (!bus_.addressWithRetry(address)) {
        bus_.timer().pauseMs(100);
        bus_.port().out(bus_.base(), kLptDataLow);
        bus_.setDataImage(kLptDataLow);
        bus_.timer().bitWait();
        fail("Read error!");
        return std::nullopt;
    }
    // The answers to the word address and the read address are not looked at: a missing
    // device shows up as the missing acknowledge above.
    bus_.sendByte(static_cast<std::uint8_t>(address & 0xFF));
    bus_.start();
    bus_.sendByte(static_cast<std::uint8_t>(lptDeviceAddress(address) + 1));
    const std::uint8_t value = bus_.receiveByte(false);
    bus_.stop();
    return value;
}

std::uint8_t LptLink::lpt_read_byte(int address) { return readByte(address).value_or(0); }

template <typename Take>
bool LptLink::readPages(int first, int last, Take take, bool showProgress) {
    for (int j = first; j <= last; ++j) {
        if (j == first || j % 16 == 0) {
            if (!bus_.addressWithRetry(j)) {
                fail("Read error!");
                return false;
            }
            bus_.sendByte(static_cast<std::uint8_t>(j & 0xFF));
            bus_.start();
            bus_.sendByte(static_cast<std::uint8_t>(lptDeviceAddress(j) + 1));
        }
        // The last byte of each 16-byte run, and of the range, goes without acknowledge so the
        // EEPROM lets go of the line; so does a byte after which the caller stops.
        const bool endOfRun = (j + 1) % 16 == 0 || j == last;
        const std::uint8_t value = bus_.receiveBits();
        const bool more = take(j, value);
        bus_.answer(more && !endOfRun);
        if (!more) return false;
        if ((j + 1) % 16 == 0 && showProgress) {
            op_.progress(last - 16, j, ProgressColour::Purple);
            op_.pumpEvents();
        }
    }
    return true;
}

bool LptLink::prepareForWrite(PrepareFor purpose) {
    // Runs of bytes are read in sequence, as Read does, without moving the progress bar.
    const ReadPagerBytes fetch = [this](int first, int last) -> std::optional<std::vector<std::uint8_t>> {
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(last) + 1, 0);
        const bool ok = readPages(
            first, last,
            [&buffer](int j, std::uint8_t value) {
                buffer[static_cast<std::size_t>(j)] = value;
                return true;
            },
            false);
        bus_.stop();
        if (!ok) return std::nullopt;
        return buffer;
    };
    if (prepareImageForWrite(state_, op_, hooks_, fetch, purpose)) return true;
    state_.link.transferFailed = true;
    return false;
}

bool LptLink::lpt_writeall(int first, int last) {
    if (!prepareForWrite()) return false;
    PagerImage& image = state_.image;
    op_.progress(last - 16, first, ProgressColour::Highlight);
    op_.status("Writing Now.......");
    op_.pumpEvents();
    state_.link.transferFailed = false;
    for (int j = first; j <= last; ++j) {
        if (j % 16 == 0 || j == first) {
            bus_.stop();
            if (j % 16 == 0) {
                op_.progress(last - 16, j, ProgressColour::Highlight);
                op_.pumpEvents();
            }
            if (!bus_.addressWithRetry(j) || !bus_.sendByte(static_cast<std::uint8_t>(j & 0xFF))) {
                fail("Write error!");
                return false;
            }
        }
        if (!bus_.sendByte(image[j])) {
            fail("Write error!");
            return false;
        }
    }
    bus_.stop();
    return true;
}

bool LptLink::lpt_readall(int first, int& last) {
    state_.link.transferFailed = false;
    std::string identity;
    for (int a = addr::kIdentity; a < addr::kIdentity + addr::kIdentityLength; ++a) {
        const auto byte = readByte(a);
        if (!byte) return false;  // "Read error!" shown once; the rest is not fetched
        identity.push_back(static_cast<char>(*byte));
    }
    if (identity.compare(0, addr::kModelLength, "QL480") != 0) {
        op_.message(notQl480Message(identity), Icon::Exclamation);
        state_.link.transferFailed = true;
        return false;
    }
    const bool current = isCurrentFormat(identity);
    op_.progress(last - 16, first, ProgressColour::Purple);
    op_.status("Reading Now.......");
    op_.pumpEvents();
    if (!current) last = PagerImage::kOldSize - 1;

    // Read straight into the image; the copy goes back on any failure. The image ends at the
    // last address read, as a read over the serial link leaves it.
    const PagerImage copy = state_.image;
    std::vector<std::uint8_t> bytes = copy.bytes();
    bytes.resize(static_cast<std::size_t>(last) + 1, 0);
    state_.image = PagerImage(std::move(bytes));
    PagerImage& image = state_.image;
    const bool ok = readPages(first, last, [&image](int j, std::uint8_t value) {
        image[j] = value;
        return true;
    });
    bus_.stop();
    if (!ok) {
        state_.image = copy;
        return false;
    }
    if (current) {
        const std::uint16_t a = pagerChecksum(image);
        const std::uint16_t b = pagerChecksumFirmwareBlank(image);
        const std::uint8_t high = image[last - 1], low = image[last];
        const bool lowOk = low == (a & 0xFF) || low == (b & 0xFF);
        const bool highOk = high == (a >> 8) || high == (b >> 8);
        if (!lowOk || !highOk) {
            state_.image = copy;
            fail("CheckSum Error!");
            return false;
        }
    }
    op_.message("Read success!", Icon::None);
    // A pager that answers with a different head or middle block than the one in the editor
    // was read wrongly.
    for (int a : {0, 1, 2, 3, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015}) {
        if (image[a] != copy[a]) {
            state_.image = copy;
            fail("The data in this pager is wrong!");
            return false;
        }
    }
    loadedImageChecks();
    return !state_.link.transferFailed;
}

// The steps after a read that both links share: band and step selectors from the image,
// text areas back to PC characters, then the refresh, whose failure empties the image.
void LptLink::loadedImageChecks() {
    PagerImage& image = state_.image;
    selectBandFromImage(state_);
    from_pager_charset(image);
    // Whether the editor can show the image is decided by the image alone, whoever refreshes.
    const int check = validateImage(image);
    state_.editor.imageCheckCode = 0;
    state_.editor.refreshingFromImage = true;
    if (hooks_.refreshControls) hooks_.refreshControls(state_);
    state_.editor.refreshingFromImage = false;
    state_.editor.imageCheckCode = check;
    if (state_.editor.imageCheckCode != 0) {
        op_.message(wrongDataMessage(state_.editor.imageCheckCode), Icon::None);
        state_.image = PagerImage(PagerImage::kNormalSize);
        if (hooks_.refreshControls) hooks_.refreshControls(state_);
        state_.link.transferFailed = true;
    }
}

bool LptLink::lpt_verify(int first, int last) {
    op_.progress(last - 16, first, ProgressColour::Purple);
    op_.status("Verifying Now.....");
    op_.pumpEvents();
    state_.link.transferFailed = false;
    const PagerImage& image = state_.image;
    bool differs = false;
    const bool ok = readPages(first, last, [&](int j, std::uint8_t value) {
        differs = value != image[j];
        return !differs;
    });
    bus_.stop();
    if (differs) {
        fail("Verify Error!");
        return false;
    }
    if (!ok) return false;  // "Read error!" already shown
    op_.message("Verify Success!", Icon::None);
    return true;
}

// ---- whole commands -------------------------------------------------------------------------

namespace {

// Runs `work` once a board has answered, and leaves the bus stopped afterwards.
template <typename Work>
bool withBoard(ProgramState& state, LptLink& link, Work work) {
    if (!link.lpt_detect()) {
        state.link.transferFailed = true;
        return false;
    }
    const bool ok = work();
    link.bus().stop();
    return ok && !state.link.transferFailed;
}

}  // namespace

bool lptWriteImage(ProgramState& state, PortIo& port, LptTimer& timer, Operator& op,
                   const TransferHooks& hooks) {
    LptLink link(state, port, timer, op, hooks);
    to_pager_charset(state.image);
    const bool ok = withBoard(state, link, [&] {
        const int last = state.image.last();
        if (!link.lpt_writeall(0, last) || state.link.transferFailed) return false;
        return link.lpt_verify(0, last);
    });
    from_pager_charset(state.image);
    if (ok && hooks.increaseCapcode) {
        if (state.link.autoIncrease1) hooks.increaseCapcode(state, op, 0);
        if (state.link.autoIncrease2) hooks.increaseCapcode(state, op, 1);
    }
    return ok;
}

bool lptVerifyImage(ProgramState& state, PortIo& port, LptTimer& timer, Operator& op,
                    const TransferHooks& hooks) {
    LptLink link(state, port, timer, op, hooks);
    to_pager_charset(state.image);
    const bool ok = withBoard(state, link, [&] { return link.lpt_verify(0, state.image.last()); });
    from_pager_charset(state.image);
    return ok;
}

bool lptVerifyAsWritten(ProgramState& state, PortIo& port, LptTimer& timer, Operator& op,
                        const TransferHooks& hooks) {
    const KeepEditorState keep(state);
    {
        LptLink link(state, port, timer, op, hooks);
        if (!link.lpt_detect()) return false;
        to_pager_charset(state.image);
        const bool prepared = link.prepareForWrite(PrepareFor::Verify);
        from_pager_charset(state.image);
        link.bus().stop();
        if (!prepared) return false;
    }
    return lptVerifyImage(state, port, timer, op, hooks);
}

bool lptReadImage(ProgramState& state, PortIo& port, LptTimer& timer, Operator& op,
                  const TransferHooks& hooks) {
    LptLink link(state, port, timer, op, hooks);
    // A current pager is read whole even when the editor holds an old pager's shorter image.
    int last = PagerImage::kNormalSize - 1;
    const bool ok = withBoard(state, link, [&] { return link.lpt_readall(0, last); });
    state.editor.channelStepVisible = false;
    return ok;
}

std::optional<std::uint8_t> lptReadFirmware(ProgramState& state, PortIo& port, LptTimer& timer,
                                            Operator& op) {
    LptLink link(state, port, timer, op);
    if (!link.lpt_detect()) return std::nullopt;
    state.link.transferFailed = false;
    const std::uint8_t byte = link.lpt_read_byte(addr::kFirmwareVersion);
    if (state.link.transferFailed) return std::nullopt;
    op.message(firmwareVersionText(byte), Icon::None);
    return byte;
}

}  // namespace ql480
