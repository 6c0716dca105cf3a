"""The live frame loop's own code allocates nothing per frame after warm-up,
panel and overlays included: `prismaloom live` runs with a counting allocator
preloaded and reports what its frame loop allocated after the first frames,
its own code apart from what it calls into (window system, GL driver, the
plug-in's frame), which the test prints for the record. It runs once silent
and once with a sound file playing (a PulseAudio server of its own), whose
samples the frame loop takes from the audio thread and analyses every frame.
    live_allocation_test.py TOOL HEAP_COUNTER"""

import os
import re
import sys

from live_driver import LiveWindow, PulseServer, new_folder, write_kick_track


def count(tool, counter, folder, extra=()):
    os.environ["LD_PRELOAD"] = counter
    try:
        live = LiveWindow(tool, folder, extra=["--frames", "180", "--no-vsync"] + list(extra))
    finally:
        del os.environ["LD_PRELOAD"]
    # A frame count, not a time: a busy machine draws the warm-up late, but the
    # run still ends with 60 frames counted after it.
    # The panel is open and redrawn every frame; move over it so it reacts too.
    live.xdotool("mousemove", "200", "300")
    code = live.process.wait(timeout=600)
    live.stop()
    assert code == 0, live.stderr()
    assert "without audio" not in live.stderr(), live.stderr()
    found = re.search(r"in (\d+) frames after warm-up: (\d+) in its own code", live.stdout())
    assert found, "no allocation report: " + live.stdout()
    frames, allocations = int(found.group(1)), int(found.group(2))
    print(live.stdout().strip())
    assert frames >= 20, "too few frames to judge: %d" % frames
    assert allocations == 0, "%d allocations in %d frames" % (allocations, frames)


def main(tool, counter):
    count(tool, counter, new_folder())
    folder = new_folder()
    kick = os.path.join(folder, "kick.wav")
    write_kick_track(kick, 2.0)
    pulse = PulseServer(folder)  # started before the counter is preloaded: it is not ours to count
    os.environ["PULSE_SERVER"] = pulse.env["PULSE_SERVER"]
    try:
        count(tool, counter, folder, ["--audio", kick])
    finally:
        del os.environ["PULSE_SERVER"]
        pulse.stop()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
    print("1 passed, 0 failed")
