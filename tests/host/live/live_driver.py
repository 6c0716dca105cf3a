"""Runs `prismaloom live` in a real window on its own Xvfb display and drives
it as a person would: xdotool moves the mouse and presses keys, xwd takes
screenshots, and the state file and panel layout the tool writes are read
back. Everything polls for readiness with generous limits, so a busy machine
only makes it slower."""

import json
import os
import struct
import subprocess
import tempfile
import time
import zlib

WIDTH, HEIGHT = 1280, 720
PANEL_RIGHT = 400  # the panel's right edge; the picture is checked to the right of it
POLL_LIMIT = 120.0  # seconds


def wait_for(what, condition, limit=POLL_LIMIT):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


class Screenshot:
    """An RGB screenshot of the whole display, from xwd's output."""

    def __init__(self, data):
        header = struct.unpack(">25I", data[:100])
        header_size, width, height = header[0], header[4], header[5]
        bits_per_pixel, bytes_per_line, byte_order = header[11], header[12], header[7]
        colours = header[19]
        if bits_per_pixel != 32:
            raise AssertionError("xwd gave %d bits per pixel" % bits_per_pixel)
        pixels = data[header_size + colours * 12:]
        self.width, self.height, self.stride = width, height, bytes_per_line
        self.pixels = pixels
        self.lsb = byte_order == 0

    def rgb(self, x, y):
        i = y * self.stride + x * 4
        b0, b1, b2, b3 = self.pixels[i:i + 4]
        return (b2, b1, b0) if self.lsb else (b1, b2, b3)

    def lit(self, x0=PANEL_RIGHT + 10, y0=60, x1=WIDTH, y1=HEIGHT, threshold=40):
        """Pixels brighter than threshold in the box (every 2nd pixel), and their bounding box."""
        count, box = 0, [x1, y1, x0, y0]
        for y in range(y0, y1, 2):
            row = y * self.stride
            for x in range(x0, x1, 2):
                i = row + x * 4
                if max(self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]) > threshold:
                    count += 1
                    box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
        return count, box

    def save_png(self, path, x0=0, y0=0, x1=None, y1=None):
        x1, y1 = x1 or self.width, y1 or self.height
        raw = bytearray()
        for y in range(y0, y1):
            raw.append(0)
            for x in range(x0, x1):
                raw.extend(self.rgb(x, y))
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", x1 - x0, y1 - y0, 8, 2, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(png)


def start_xvfb():
    """An Xvfb display of its own at WIDTH x HEIGHT: (process, ":N")."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT),
                             "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        raise AssertionError("Xvfb did not start")
    return xvfb, ":" + number


class LiveWindow:
    """Xvfb, then `prismaloom live` on it; stop() presses Esc and waits for the exit."""

    def __init__(self, tool, folder, state=None, extra=()):
        self.tool, self.folder = tool, folder
        self.layout_path = os.path.join(folder, "panel.txt")
        self.state_path = state
        self.xvfb, display = start_xvfb()
        self.env = dict(os.environ, DISPLAY=display)
        args = [tool, "live", "--panel-layout", self.layout_path, "--size", "%dx%d" % (WIDTH, HEIGHT)]
        if state:
            args += ["--state", state]
        args += list(extra)
        self.out_path = os.path.join(folder, "live.out")
        self.err_path = os.path.join(folder, "live.err")
        self.process = subprocess.Popen(args, env=self.env, stdout=open(self.out_path, "w"),
                                        stderr=open(self.err_path, "w"))
        wait_for("the panel", lambda: self.process.poll() is not None or os.path.exists(self.layout_path))
        if self.process.poll() is not None:
            raise AssertionError("live exited early: " + self.stderr())
        # Xvfb has no window manager: give the window the keyboard focus
        # ourselves, and rest the pointer over the picture, away from the panel.
        ids = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^prismaloom live"],
                             env=self.env, check=True, capture_output=True, text=True,
                             timeout=POLL_LIMIT).stdout.split()
        # A window not yet viewable refuses the focus (BadMatch): ask again.
        wait_for("the keyboard focus", lambda: subprocess.run(
            ["xdotool", "windowfocus", "--sync", ids[0]], env=self.env, stderr=subprocess.DEVNULL,
            timeout=60).returncode == 0)
        self.xdotool("mousemove", str(WIDTH - 100), str(HEIGHT - 100))
        time.sleep(0.5)

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), env=self.env, check=True, timeout=60)

    def key(self, *names):
        for name in names:
            self.xdotool("key", "--delay", "100", name)

    def screenshot(self):
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env, check=True, capture_output=True,
                              timeout=60).stdout
        return Screenshot(data)

    def layout(self):
        """The panel as last written: sections and {label: (x0, y0, x1, y1)}."""
        sections, controls = [], {}
        with open(self.layout_path) as f:
            for line in f.read().splitlines():
                parts = line.split("\t")
                if parts[0] == "section":
                    sections.append(parts[1])
                elif parts[0] == "control":
                    controls[parts[1]] = tuple(int(v) for v in parts[2].split())
        return sections, controls

    def settle(self, seconds=1.5):
        """Lets frames pass: the loop may run slowly under llvmpipe."""
        time.sleep(seconds)

    def stop(self, key="Escape"):
        if self.process.poll() is None:
            self.key(key)
        try:
            self.process.wait(timeout=POLL_LIMIT)
        finally:
            if self.process.poll() is None:
                self.process.kill()
            self.xvfb.terminate()
            self.xvfb.wait(timeout=60)
        return self.process.returncode

    def stderr(self):
        with open(self.err_path) as f:
            return f.read()

    def stdout(self):
        with open(self.out_path) as f:
            return f.read()


def read_state(path):
    with open(path) as f:
        return json.load(f)["parameters"]


def plugin_info(tool):
    return json.loads(subprocess.run([tool, "info", "--json"], check=True, capture_output=True, text=True,
                                     timeout=300).stdout)


def new_folder():
    return tempfile.mkdtemp(prefix="live-test-")


class PulseServer:
    """A PulseAudio server of the test's own with one null sink, reached
    through a socket in folder (PULSE_SERVER); stop() ends it."""

    SINK = "live_test"

    def __init__(self, folder):
        self.folder = folder
        self.socket = os.path.join(folder, "pulse.sock")
        env = dict(os.environ, HOME=folder, PULSE_RUNTIME_PATH=folder, XDG_RUNTIME_DIR=folder)
        env.pop("DISPLAY", None)
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
             "--disable-shm", "-L", "module-null-sink sink_name=" + self.SINK,
             "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % self.socket],
            env=env, stdout=subprocess.DEVNULL, stderr=open(os.path.join(folder, "pulse.log"), "w"))
        self.env = dict(os.environ, PULSE_SERVER="unix:" + self.socket)
        wait_for("the PulseAudio server", lambda: self.process.poll() is not None or subprocess.run(
            ["pactl", "list", "short", "sinks"], env=self.env, capture_output=True, timeout=60).returncode == 0)
        if self.process.poll() is not None:
            raise AssertionError("pulseaudio did not start")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=60)


def write_kick_track(path, seconds, every=0.5):
    """A 55 Hz kick every `every` seconds, each dying away over about 0.15 s (48 kHz mono WAV)."""
    import math
    import wave
    rate = 48000
    frames = bytearray()
    for i in range(int(seconds * rate)):
        since = math.fmod(i / rate, every)
        value = 0.9 * math.exp(-since / 0.15) * math.sin(2 * math.pi * 55.0 * since)
        frames += struct.pack("<h", int(value * 32767))
    with wave.open(path, "wb") as f:
        f.setnchannels(1)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(bytes(frames))
