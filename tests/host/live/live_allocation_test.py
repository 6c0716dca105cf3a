"""The live frame loop's own code allocates nothing per frame after warm-up,
panel and overlays included: `prismaloom live` runs with a counting allocator
preloaded and reports what its frame loop allocated after the first frames,
its own code apart from what it calls into (window system, GL driver, the
plug-in's frame), which the test prints for the record.
    live_allocation_test.py TOOL HEAP_COUNTER"""

import os
import re
import sys

from live_driver import LiveWindow, new_folder


def main(tool, counter):
    os.environ["LD_PRELOAD"] = counter
    try:
        live = LiveWindow(tool, new_folder(), extra=["--frames", "180", "--no-vsync"])
    finally:
        del os.environ["LD_PRELOAD"]
    # A frame count, not a time: a busy machine draws the warm-up late, but the
    # run still ends with 60 frames counted after it.
    # The panel is open and redrawn every frame; move over it so it reacts too.
    live.xdotool("mousemove", "200", "300")
    code = live.process.wait(timeout=600)
    live.stop()
    assert code == 0, live.stderr()
    found = re.search(r"in (\d+) frames after warm-up: (\d+) in its own code", live.stdout())
    assert found, "no allocation report: " + live.stdout()
    frames, allocations = int(found.group(1)), int(found.group(2))
    print(live.stdout().strip())
    assert frames >= 20, "too few frames to judge: %d" % frames
    assert allocations == 0, "%d allocations in %d frames" % (allocations, frames)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
    print("1 passed, 0 failed")
