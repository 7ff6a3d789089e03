"""Sounds: short friendly tones synthesized with sox, encoded to MP3 with lame.

sox runs with -R (repeatable: fixed seeds for its noise), so the pack comes out
the same on every run.
"""
import os
import shutil
import subprocess
import tempfile

RATE = "22050"

NOTES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def hz(note):
    """'C5' -> frequency."""
    name, octave = note[:-1], int(note[-1])
    semis = NOTES[name[0]] + (1 if name.endswith("#") else 0)
    return 440.0 * 2 ** ((semis - 9) / 12 + (octave - 4))


class Synth:
    def __init__(self, tmp):
        self.tmp = tmp
        self.n = 0

    def _out(self):
        self.n += 1
        return os.path.join(self.tmp, f"s{self.n}.wav")

    def sox(self, *args, inputs=None):
        out = self._out()
        cmd = ["sox", "-R"]
        if inputs:
            cmd += inputs
        else:
            cmd += ["-n"]
        cmd += ["-r", RATE, "-c", "1", "-b", "16", out] + [str(a) for a in args]
        subprocess.run(cmd, check=True)
        return out

    def tone(self, dur, wave, freq, *effects):
        # headroom first, so filters do not clip; every sound is normalised at the end
        synth = ["synth", dur, wave] + ([freq] if freq != "" else []) + ["gain", "-6"]
        return self.sox(*synth, *effects)

    def normalised(self, wav, level):
        return self.sox("norm", level, inputs=[wav])

    def note(self, note, dur, wave="pluck", gain=-6):
        return self.tone(dur, wave, f"{hz(note):.2f}", "fade", "0", dur, dur * 0.6, "gain", gain)

    def silence(self, dur):
        return self.sox("synth", dur, "sine", "0", "gain", "-100")

    def concat(self, parts, *effects):
        return self.sox(*effects, inputs=list(parts))

    def mix(self, parts, *effects):
        return self.sox(*effects, inputs=["-m"] + list(parts))

    def melody(self, notes, step, wave="pluck", gain=-6):
        parts = []
        for n in notes:
            parts.append(self.silence(step) if n == "-" else self.note(n, step, wave, gain))
        return self.concat(parts)


def encode(wav, mp3):
    os.makedirs(os.path.dirname(mp3), exist_ok=True)
    subprocess.run(["lame", "--silent", "-m", "m", "-b", "48", "--noreplaygain", wav, mp3], check=True)


def make(root):
    for tool in ("sox", "lame"):
        if shutil.which(tool) is None:
            raise SystemExit(f"assetgen: '{tool}' is needed to make the sounds")
    tmp = tempfile.mkdtemp(prefix="assetgen-")
    try:
        s = Synth(tmp)
        out = {}

        # music: a gentle four-bar loop, plucked melody over soft sine chords
        mel = ["E5", "G5", "C6", "G5", "A5", "G5", "E5", "-", "F5", "A5", "C6", "A5", "G5", "E5", "D5", "-",
               "E5", "G5", "C6", "E6", "D6", "C6", "A5", "-", "G5", "F5", "E5", "D5", "C5", "-", "C5", "-"]
        melody = s.melody(mel, 0.25, "pluck", -8)
        chords = []
        for root_note, third, fifth in (("C4", "E4", "G4"), ("F3", "A3", "C4"), ("A3", "C4", "E4"),
                                        ("G3", "B3", "D4")):
            parts = [s.tone(2.0, "sine", f"{hz(n):.2f}", "fade", "0.05", "2.0", "0.3", "gain", "-20")
                     for n in (root_note, third, fifth)]
            chords.append(s.mix(parts))
        out["sounds/bg.mp3"] = s.mix([melody, s.concat(chords)], "gain", "-2")

        # interface blips
        out["sounds/selection.mp3"] = s.tone(0.12, "sine", "880:1500", "fade", "0", "0.12", "0.06", "gain", "-4")
        out["sounds/updated/selection.mp3"] = s.tone(0.14, "triangle", "660:990", "fade", "0", "0.14", "0.07",
                                                     "gain", "-4")
        out["sounds/drag.mp3"] = s.tone(0.2, "sine", "500:140", "fade", "0", "0.2", "0.1", "gain", "-3")

        # jingles
        out["sounds/welcome.mp3"] = s.melody(["C5", "E5", "G5", "C6"], 0.16, "pluck", -4)
        out["sounds/startSP.mp3"] = s.mix([s.note("G5", 0.6, "sine", -10), s.note("D6", 0.6, "sine", -12),
                                           s.tone(0.6, "sine", "1568:2093", "fade", "0", "0.6", "0.4", "gain", "-18")])
        out["sounds/completion.mp3"] = s.melody(["E6", "C7"], 0.18, "sine", -6)
        out["sounds/congratulation.mp3"] = s.melody(["C5", "E5", "G5", "C6", "G5", "C6", "E6"], 0.14, "pluck", -4)
        out["sounds/congratulation2.mp3"] = s.melody(["G4", "C5", "E5", "G5", "E5", "G5", "C6", "C6"], 0.15,
                                                     "square", -16)
        # six praise jingles: a quick run up and a held, brighter last note, each its own tune and timbre
        praise = [
            (["C5", "E5", "G5"], "C6", "pluck"), (["G5", "E5", "G5"], "C6", "sine"),
            (["E5", "G5", "B5"], "E6", "triangle"), (["A5", "C6", "E6"], "A6", "pluck"),
            (["D5", "F#5", "A5"], "D6", "sine"), (["C6", "G5", "C6"], "G6", "triangle"),
        ]
        for i, (notes, last, wave) in enumerate(praise):
            g = -5 if wave == "pluck" else -9
            run = s.melody(notes, 0.11, wave, g)
            held = s.mix([s.note(last, 0.5, wave, g), s.note(last, 0.5, "sine", g - 8)])
            out[f"sounds/Exp/{i}.mp3"] = s.concat([run, held])

        # the camera: a shutter click
        click = s.tone(0.04, "whitenoise", "", "highpass", "2500", "fade", "0", "0.04", "0.03", "gain", "-6")
        out["sounds/camera.mp3"] = s.concat([click, s.silence(0.07), click])

        # the cake reactions: each ingredient its own timbre
        out["sounds/suger-pouring.mp3"] = s.tone(1.5, "pinknoise", "", "highpass", "4000",
                                                 "tremolo", "23", "70", "fade", "0.05", "1.5", "0.05", "gain", "-8")
        crack = s.tone(0.05, "whitenoise", "", "bandpass", "1800", "400", "fade", "0", "0.05", "0.04")
        out["sounds/egg-crack.mp3"] = s.concat([crack, s.silence(0.05), crack, s.silence(0.03),
                                                s.tone(0.25, "sine", "300:120", "fade", "0", "0.25", "0.2",
                                                       "gain", "-10")])
        out["sounds/pouring-liquid.mp3"] = s.tone(1.5, "brownnoise", "", "lowpass", "900", "tremolo", "6", "60",
                                                  "fade", "0.05", "1.5", "0.05", "gain", "-2")
        drip = s.tone(0.12, "sine", "1200:500", "fade", "0", "0.12", "0.08", "gain", "-6")
        out["sounds/oil-drop.mp3"] = s.concat([drip, s.silence(0.25), drip, s.silence(0.3), drip, s.silence(0.2)])
        out["sounds/mixer-sound.mp3"] = s.mix([
            s.tone(1.5, "sawtooth", "110", "lowpass", "1200", "tremolo", "30", "40", "gain", "-14"),
            s.tone(1.5, "square", "220", "lowpass", "800", "gain", "-22")], "fade", "0.05", "1.5", "0.05")
        out["sounds/grander.mp3"] = s.mix([
            s.tone(1.5, "sawtooth", "180", "lowpass", "2200", "tremolo", "45", "60", "gain", "-12"),
            s.tone(1.5, "whitenoise", "", "bandpass", "2500", "800", "gain", "-24")], "fade", "0.05", "1.5", "0.05")

        # the oven
        thump = s.tone(0.18, "sine", "110:50", "fade", "0", "0.18", "0.14", "gain", "-2")
        out["sounds/Microwavedoorclose.mp3"] = s.concat([click, thump])
        hum = s.tone(2.6, "square", "60", "lowpass", "400", "gain", "-18", "fade", "0.1", "2.6", "0.1")
        ding = s.note("A6", 0.4, "sine", -6)
        out["sounds/MicrowaveSounds.mp3"] = s.concat([hum, ding])

        for name, wav in out.items():
            # the music sits a little under the effects
            level = "-6" if name == "sounds/bg.mp3" else "-3"
            encode(s.normalised(wav, level), os.path.join(root, name))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
