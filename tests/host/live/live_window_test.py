"""`prismaloom live` in a real window under Xvfb, driven with xdotool:
    live_window_test.py TOOL CASE
CASE: panel, slider, keys, burst, state, broken-state, osc, mic, audio-file, no-audio, input, record, fullscreen."""

import json
import os
import re
import socket
import subprocess
import sys
import time

from live_driver import (HEIGHT, PANEL_RIGHT, WIDTH, LiveWindow, PulseServer, new_folder, plugin_info, read_state,
                         wait_for, write_kick_track)

# A still scene over black, so what changes in the picture is what the test did.
STILL = {"Background": "Black", "Spin Y": 0, "Shape": "Cube"}


def write_json(path, parameters):
    with open(path, "w") as f:
        json.dump({"parameters": parameters}, f)


def case_panel(tool):
    info = plugin_info(tool)
    groups = []
    for p in info["parameters"]:
        if p.get("group") and p["group"] not in groups:
            groups.append(p["group"])
    hidden = [p["name"] for p in info["parameters"] if not p["visible"]]
    shown = [p["name"] for p in info["parameters"] if p["visible"]]
    live = LiveWindow(tool, new_folder())
    try:
        live.settle()
        sections, controls = live.layout()
        # Animation starts hidden (no animated model); Logo hides itself once the
        # default model, which carries no logo, has loaded.
        expected = [group for group in groups if group not in ("Animation", "Logo")]
        assert len(expected) == len(groups) - 2
        assert sections == expected, "sections %s, groups %s" % (sections, groups)
        assert "Logo File" not in controls and "Anim Speed" not in controls
        assert "Moon Phase" in hidden and "Moon Phase" not in controls
        assert not [name for name in hidden if name in controls], "hidden parameters drawn"
        assert "Scale" in shown and "Scale" in controls
    finally:
        assert live.stop() == 0, live.stderr()


def case_slider(tool):
    folder = new_folder()
    state = os.path.join(folder, "state.json")
    write_json(state, STILL)
    live = LiveWindow(tool, folder, state)
    try:
        live.settle(3.0)
        before = live.screenshot().lit()
        _, controls = live.layout()
        x0, y0, x1, y1 = controls["Scale"]
        y = (y0 + y1) // 2
        # Scale runs 0 .. 4 from 1: drag its grab from a quarter to three quarters of the bar.
        start_x = x0 + (x1 - x0) // 4
        # Slowly, so that the window draws frames between the steps, as under a hand.
        live.xdotool("mousemove", str(start_x), str(y))
        live.settle(0.5)
        live.xdotool("mousedown", "1")
        live.settle(0.5)
        for step in range(1, 11):
            live.xdotool("mousemove", str(start_x + step * (x1 - x0) // 20), str(y))
            live.settle(0.1)
        live.settle(0.5)
        live.xdotool("mouseup", "1")
        live.xdotool("mousemove", str(WIDTH - 100), str(HEIGHT - 100))
        live.settle(3.0)
        after = live.screenshot().lit()
    finally:
        assert live.stop() == 0, live.stderr()
    scale = read_state(state)["Scale"]
    assert 2.5 < scale <= 4.0, "Scale read back as %s" % scale
    assert after[0] > before[0] * 1.5, "the model did not grow: %s -> %s" % (before, after)


def case_keys(tool):
    folder = new_folder()
    state = os.path.join(folder, "state.json")
    write_json(state, {})
    live = LiveWindow(tool, folder, state)
    try:
        live.key("2", "ctrl+s")
        wait_for("Ctrl+S", lambda: read_state(state).get("Preset", "").startswith("Chrome"))
        live.key("0")
        live.settle()
    finally:
        assert live.stop() == 0, live.stderr()
    assert read_state(state)["Preset"].startswith("Disco"), read_state(state)["Preset"]


def case_burst(tool):
    folder = new_folder()
    state = os.path.join(folder, "state.json")
    write_json(state, dict(STILL, **{"Burst Time": 3.0}))
    live = LiveWindow(tool, folder, state)

    def spread():
        _, box = live.screenshot().lit()
        return (box[2] - box[0]) * (box[3] - box[1])
    try:
        live.settle(3.0)
        still = spread()
        live.xdotool("keydown", "space")
        try:
            burst = wait_for("the burst", lambda: (lambda a: a if a > still * 1.3 else None)(spread()), limit=60)
        finally:
            live.xdotool("keyup", "space")
        back = wait_for("the model to come back",
                        lambda: (lambda a: a if abs(a - still) < still * 0.2 else None)(spread()), limit=120)
    finally:
        assert live.stop() == 0, live.stderr()
    print("spread: still %d, burst %d, back %d" % (still, burst, back))


def changed_value(p, folder):
    """A value for parameter p that differs from its default, as the state file writes it."""
    kind = p["type"]
    if kind in ("event", "buffer"):
        return None
    if kind == "file":
        if p["name"] == "Model File":
            return os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "resources", "Library", sorted(os.listdir(LIBRARY))[0])
        return None
    if kind == "text":
        return "live test"
    if kind == "option":
        labels = [e["name"] for e in p["elements"]]
        others = [label for label in labels if label != p["default"]]
        return others[0] if others else None
    if kind == "boolean":
        return 0.0 if p["default"] else 1.0
    low, high = p["min"], p["max"]
    value = low + (high - low) * 0.375
    return float(round(value)) if kind == "integer" else value


LIBRARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "resources", "Library")


def case_state(tool):
    info = plugin_info(tool)
    folder = new_folder()
    state = os.path.join(folder, "state.json")
    wanted = {}
    for p in info["parameters"]:
        if p["name"] in ("Preset",):
            continue  # a preset rewrites the look; the values after it are what is kept
        value = changed_value(p, folder)
        if value is not None:
            wanted[p["name"]] = value
    wanted["Shape"] = "Model File"
    wanted["Model File"] = os.path.realpath(wanted["Model File"])
    wanted["No Such Parameter"] = 1
    write_json(state, wanted)
    live = LiveWindow(tool, folder, state)
    try:
        live.settle()
    finally:
        assert live.stop() == 0, live.stderr()
    assert live.stderr().count("No Such Parameter") == 1, live.stderr()
    saved = read_state(state)
    del wanted["No Such Parameter"]
    wrong = []
    for name, value in wanted.items():
        got = saved.get(name)
        if isinstance(value, float):
            ok = isinstance(got, (int, float)) and abs(got - value) < 1e-4
        else:
            ok = got == value
        if not ok:
            wrong.append("%s: wanted %r, saved %r" % (name, value, got))
    assert not wrong, "\n".join(wrong)


def case_broken_state(tool):
    # Cut short; and keys without values, which the JSON tokenizer lets through.
    for broken in ('{"parameters": {"Scale": 2, ', '{"plugin": "x", "parameters"}', '{"parameters": {"Scale"}}'):
        folder = new_folder()
        state = os.path.join(folder, "state.json")
        with open(state, "w") as f:
            f.write(broken)
        live = LiveWindow(tool, folder, state)
        try:
            live.settle()
        finally:
            assert live.stop() == 0, live.stderr()
        lines = [line for line in live.stderr().splitlines() if "state file" in line]
        assert len(lines) == 1 and "broken" in lines[0], (broken, live.stderr())
        with open(state) as f:
            assert f.read() == broken, "the broken file was written over"


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def case_osc(tool):
    folder = new_folder()
    state = os.path.join(folder, "state.json")
    write_json(state, {})
    port = free_udp_port()
    live = LiveWindow(tool, folder, state, extra=["--osc", str(port)])

    def send(*args):
        subprocess.run(["oscsend", "127.0.0.1", str(port)] + list(args), check=True, timeout=60)

    try:
        send("/prismaloom/preset", "s", "Chrome")

        # The message is taken up by a later frame: save until the file shows it
        # (a save that came first writes the state before the preset).
        def saved_with_preset():
            live.key("ctrl+s")
            time.sleep(0.5)
            try:
                return read_state(state).get("Preset", "").startswith("Chrome")
            except KeyError:  # the file as the test wrote it, not yet saved
                return False
        wait_for("the preset", saved_with_preset)
        # Bad: not OSC at all, an unknown address, an unknown name, a value that does not fit.
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.sendto(b"not an OSC packet", ("127.0.0.1", port))
        send("/prismaloom/nothing", "i", "1")
        send("/prismaloom/param", "sf", "No Such Parameter", "1")
        send("/prismaloom/param", "ss", "Render Mode", "Nonsense")
        send("/prismaloom/param", "ss", "Render Mode", "Wire")
        send("/prismaloom/param", "sf", "Scale", "2.5")
        live.settle(3.0)
        assert live.process.poll() is None, "the window closed: " + live.stderr()
    finally:
        assert live.stop() == 0, live.stderr()
    saved = read_state(state)
    assert saved["Render Mode"].startswith("Wireframe"), saved["Render Mode"]
    assert abs(saved["Scale"] - 2.5) < 1e-6, saved["Scale"]
    counts = re.search(r"OSC port \d+: (\d+) applied, (\d+) bad", live.stdout())
    assert counts and counts.groups() == ("3", "4"), live.stdout()


def case_mic(tool):
    folder = new_folder()
    state = os.path.join(folder, "state.json")
    write_json(state, dict(STILL, **{"Bass Pulse": 1}))
    kick = os.path.join(folder, "kick.wav")
    write_kick_track(kick, 40.0)
    pulse = PulseServer(folder)
    os.environ["PULSE_SERVER"] = pulse.env["PULSE_SERVER"]
    player = None
    try:
        live = LiveWindow(tool, folder, state, extra=["--mic", PulseServer.SINK + ".monitor"])
        try:
            live.settle(3.0)
            quiet = [live.screenshot().lit()[0] for _ in range(6)]
            player = subprocess.Popen(["paplay", "-d", PulseServer.SINK, kick], env=pulse.env)
            live.settle(1.0)
            playing = [live.screenshot().lit()[0] for _ in range(20)]
        finally:
            if player:
                player.kill()
                player.wait()
            assert live.stop() == 0, live.stderr()
    finally:
        del os.environ["PULSE_SERVER"]
        pulse.stop()
    assert "without audio" not in live.stderr(), live.stderr()
    print("silhouette, quiet: %s; with kicks: %s" % (quiet, playing))
    calm = sorted(quiet)[len(quiet) // 2]
    assert max(quiet) < calm * 1.05, "the model moves without sound: %s" % quiet
    # The model swells on the kicks and falls back between them.
    assert max(playing) > calm * 1.15, "no swell on the beats: quiet %s, playing %s" % (quiet, playing)
    assert min(playing) < max(playing) * 0.9, "no fall between the beats: %s" % playing


def case_audio_file(tool):
    """--audio plays the file on the default sink and the model swells on its kicks."""
    folder = new_folder()
    state = os.path.join(folder, "state.json")
    write_json(state, dict(STILL, **{"Bass Pulse": 1}))
    kick = os.path.join(folder, "kick.wav")
    write_kick_track(kick, 4.0)
    pulse = PulseServer(folder)
    os.environ["PULSE_SERVER"] = pulse.env["PULSE_SERVER"]
    try:
        live = LiveWindow(tool, folder, state, extra=["--audio", kick])
        try:
            live.settle(2.0)
            playing = [live.screenshot().lit()[0] for _ in range(20)]
        finally:
            assert live.stop() == 0, live.stderr()
    finally:
        del os.environ["PULSE_SERVER"]
        pulse.stop()
    assert "without audio" not in live.stderr(), live.stderr()
    print("silhouette with the file playing: %s" % playing)
    assert max(playing) > min(playing) * 1.15, "no swell on the beats: %s" % playing


def write_png(path, width, height, rgb):
    import struct
    import zlib
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def corner_colour(shot):
    """The picture's colour at the bottom right, away from the model, the panel and the overlay."""
    return shot.rgb(WIDTH - 40, HEIGHT - 40)


def case_input(tool):
    """-i with a picture and with a clip; a missing file or camera gets one line and the test card."""
    folder = new_folder()
    red = os.path.join(folder, "red.png")
    green = os.path.join(folder, "green.png")
    write_png(red, 64, 36, (230, 20, 20))
    write_png(green, 64, 36, (20, 200, 20))
    clip = os.path.join(folder, "green.mp4")
    subprocess.run([tool, "render", "-i", green, "--frames", "15", "--size", "256x144", "--set", "Scale=0",
                    "--out", clip], check=True, capture_output=True, timeout=300)
    for path, wanted in ((red, (230, 20, 20)), (clip, (20, 200, 20))):
        live = LiveWindow(tool, folder, extra=["-i", path])
        try:
            colour = wait_for("the input in the picture", lambda: (lambda c: c if all(
                abs(a - b) < 40 for a, b in zip(c, wanted)) else None)(corner_colour(live.screenshot())))
        finally:
            assert live.stop() == 0, live.stderr()
        assert "prismaloom:" not in live.stderr(), live.stderr()
    # A missing file or camera: one line, and the test card goes on.
    for extra, named in ((["-i", os.path.join(folder, "missing.mp4")], "missing.mp4"),
                         (["--camera", "/dev/video-missing"], "/dev/video-missing")):
        live = LiveWindow(tool, folder, extra=extra)
        try:
            live.settle()
            assert live.process.poll() is None, "the window closed: " + live.stderr()
            colour = corner_colour(live.screenshot())
        finally:
            assert live.stop() == 0, live.stderr()
        lines = live.stderr().splitlines()
        assert len(lines) == 1 and named in lines[0] and "test card" in lines[0], live.stderr()
        assert max(colour) < 100, "not the test card's dark corner: %s" % (colour,)


def case_record(tool):
    """--record writes what the output shows; R stops it; the file plays back as an input."""
    folder = new_folder()
    red = os.path.join(folder, "red.png")
    write_png(red, 64, 36, (230, 20, 20))
    recording = os.path.join(folder, "take.mp4")
    live = LiveWindow(tool, folder, extra=["-i", red, "--record", recording])
    try:
        live.settle(4.0)
        live.key("r")
        live.settle(1.0)
    finally:
        assert live.stop() == 0, live.stderr()
    found = re.search(r"recorded (\d+) frames into (.*) \((\d+) dropped\)", live.stdout())
    assert found and found.group(2) == recording, live.stdout()
    print(found.group(0))
    assert int(found.group(1)) >= 30, "only %s frames in about 4 s at 30 fps" % found.group(1)
    assert os.path.getsize(recording) > 0
    playback = LiveWindow(tool, folder, extra=["-i", recording])
    try:
        wait_for("the recording played back", lambda: (lambda c: c if all(
            abs(a - b) < 40 for a, b in zip(c, (230, 20, 20))) else None)(corner_colour(playback.screenshot())))
    finally:
        assert playback.stop() == 0, playback.stderr()


def case_fullscreen(tool):
    """--fullscreen covers the screen with the output alone (no panel); F11 takes it away and brings it back."""
    folder = new_folder()
    red = os.path.join(folder, "red.png")
    write_png(red, 64, 36, (230, 20, 20))
    live = LiveWindow(tool, folder, extra=["-i", red, "--fullscreen"])

    def panel_spot_red():
        r, g, b = live.screenshot().rgb(100, HEIGHT - 30)  # under the panel of the first window
        return r > 180 and g < 80 and b < 80
    try:
        wait_for("the output window", panel_spot_red)
        live.key("F11")
        wait_for("the output window to close", lambda: not panel_spot_red())
        live.key("F11")
        wait_for("the output window again", panel_spot_red)
    finally:
        assert live.stop() == 0, live.stderr()
    assert "prismaloom:" not in live.stderr(), live.stderr()


def case_no_audio(tool):
    folder = new_folder()
    os.environ["PULSE_SERVER"] = "unix:" + os.path.join(folder, "no-such-server")
    try:
        live = LiveWindow(tool, folder, extra=["--mic"])
    finally:
        del os.environ["PULSE_SERVER"]
    try:
        live.settle()
        assert live.process.poll() is None, "the window closed: " + live.stderr()
    finally:
        assert live.stop() == 0, live.stderr()
    lines = [line for line in live.stderr().splitlines() if "audio" in line]
    assert len(lines) == 1 and "running without audio" in lines[0], live.stderr()


CASES = {"panel": case_panel, "slider": case_slider, "keys": case_keys, "burst": case_burst,
         "state": case_state, "broken-state": case_broken_state, "osc": case_osc, "mic": case_mic, "audio-file": case_audio_file, "no-audio": case_no_audio, "input": case_input, "record": case_record, "fullscreen": case_fullscreen}

if __name__ == "__main__":
    CASES[sys.argv[2]](sys.argv[1])
    print("1 passed, 0 failed")
