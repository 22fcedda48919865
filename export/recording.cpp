// SPDX-License-Identifier: MIT
#include "export/recording.h"

#include <cstring>

#include "app/app.h"
#include "platform/adapter/adapter.h"
#include "platform/host/host.h"

namespace exporter {

namespace {

// What the recorder has seen so far. A state's screen is the display memory
// as it stands until the next upload (the picture is drawn right after the
// first colour table), so each upload closes the screen of the one before.
struct Recorder {
    int width = 0;
    int height = 0;
    std::vector<std::vector<uint8_t>> screens;
    uint64_t screen_serial = 0;
    std::vector<Upload> uploads;

    void close_previous() {
        if (uploads.empty()) {
            return;
        }
        const AdapterScreen& screen = adapter_screen();
        if (screens.empty() || screen.pixels_serial != screen_serial) {
            const size_t size = static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height);
            screens.emplace_back(screen.vram, screen.vram + size);
            screen_serial = screen.pixels_serial;
        }
        uploads.back().screen = screens.size() - 1;
    }
};

Recorder recorder;

void on_upload(int64_t now_ns) {
    recorder.close_previous();
    Upload upload{now_ns, {}, 0};
    std::memcpy(upload.dac.data(), adapter_screen().dac, upload.dac.size());
    recorder.uploads.push_back(upload);
}

// Shows nothing and has no input: no key, from a terminal or anywhere else,
// can end the recorded showing.
class RecordingPresenter : public Presenter {
public:
    bool available() override { return true; }
    bool begin(const IndexedScreen& screen) override {
        recorder.width = screen.width;
        recorder.height = screen.height;
        return true;
    }
    void present(const IndexedScreen&) override {}
    // The recording is of the colours and pixels alone.
    bool shows_line() const override { return false; }
    void poll_events() override {}
    bool has_events() override { return false; }
    bool keys_from_stdin() override { return false; }
    void end() override { recorder.close_previous(); }
};

RecordingPresenter recording_presenter;

bool same_state(const Upload& a, const Upload& b, const std::vector<std::vector<uint8_t>>& screens) {
    return a.dac == b.dac && (a.screen == b.screen || screens[a.screen] == screens[b.screen]);
}

}  // namespace

Cycle cycle_from_uploads(int width, int height, std::vector<std::vector<uint8_t>> screens,
                         const std::vector<Upload>& uploads) {
    Cycle cycle;
    cycle.width = width;
    cycle.height = height;
    cycle.screens = std::move(screens);
    if (uploads.empty()) {
        return cycle;
    }
    // Every state lasts until the next upload; the last one as long as the
    // one before it, the pace of the same schedule.
    std::vector<int64_t> durations;
    for (size_t i = 0; i + 1 < uploads.size(); ++i) {
        durations.push_back(uploads[i + 1].time_ns - uploads[i].time_ns);
    }
    durations.push_back(durations.empty() ? 0 : durations.back());
    cycle.refresh_paced = durations.front() == 0;
    for (int64_t& duration : durations) {
        if (duration == 0) {
            duration = REFRESH_NS;
        }
    }

    bool all_same = true;
    for (const Upload& upload : uploads) {
        all_same = all_same && same_state(upload, uploads.front(), cycle.screens);
    }
    size_t count = uploads.size();
    if (all_same) {
        cycle.still = true;
        count = 1;
    } else if (count > 1 && same_state(uploads.back(), uploads.front(), cycle.screens)) {
        // Back and forth ends where it began: that upload is the start of
        // the next cycle.
        --count;
    }
    for (size_t i = 0; i < count; ++i) {
        cycle.states.push_back({uploads[i].dac, uploads[i].screen, durations[i]});
    }
    return cycle;
}

Cycle record_cycle(const std::vector<std::string>& viewer_arguments) {
    std::vector<std::string> arguments = viewer_arguments;
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    host_use_presenter(&recording_presenter);
    host_use_virtual_clock();
    host_upload_observer = on_upload;
    run_program(static_cast<int>(argv.size() - 1), argv.data());
    host_upload_observer = nullptr;
    host_use_presenter(nullptr);
    return cycle_from_uploads(recorder.width, recorder.height, std::move(recorder.screens),
                              recorder.uploads);
}

}  // namespace exporter
