"""The output folder: writes pictures, scene files and text files under the asset root."""
import os

import sg


class Pack:
    def __init__(self, root):
        self.root = root
        self.images = {}
        self.written = []

    def path(self, name):
        return os.path.join(self.root, name)

    def image(self, name, img, palette=None):
        """Save a picture once under its asset name; returns the name.

        Big pictures can be stored with a palette (at most `palette` colours): the
        art is flat and soft, so nothing visible is lost and the pack stays small."""
        if name in self.images:
            return name
        p = self.path(name)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        if palette:
            img = img.quantize(colors=palette, method=2, dither=0)
        img.save(p, optimize=True)
        self.images[name] = img.size
        self.written.append(name)
        return name

    def scene(self, name, doc):
        sg.write_scene(self.path(name), doc)
        self.written.append(name)
        return name

    def text(self, name, content):
        p = self.path(name)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w", encoding="utf-8") as f:
            f.write(content)
        self.written.append(name)
        return name

    def size(self, name):
        return self.images[name]
